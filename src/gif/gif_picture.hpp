#pragma once

namespace morvo::gif {

// The picture step: reads "vok^49.gif", loads its palette and decodes it
// into the mode-13h frame buffer.
void showGifPicture();

// Gives the decoder's program-wide records their start values.
void resetGifState();

}  // namespace morvo::gif
