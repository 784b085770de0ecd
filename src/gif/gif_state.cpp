#include "gif/gif_state.hpp"

#include "gif/gif_picture.hpp"

namespace morvo::gif {

GifState gifState;

void resetGifState() {
  gifState = GifState{};
}

}  // namespace morvo::gif
