#include "gif/gif_state.hpp"

namespace morvo::gif {

GifState gifState;

void resetGifState() {
  gifState = GifState{};
}

}  // namespace morvo::gif
