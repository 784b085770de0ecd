#include "app/credits.hpp"

#include "app/typewriter.hpp"
#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/program.hpp"
#include "platform/timed_waits.hpp"

namespace morvo::app {

using namespace platform;

const std::array<TextLine, 2>& creditLines() {
  static const std::array<TextLine, 2> lines = {{
      {"pellix - tarnavelo - quaddle forty nine - brox", 10, 2, 0.01f, 7, 1, 9},
      {" shameless promotion: JOIN VARN PELLIX NEEDS YOU!", 8, 4, 0.01f, 7, 1, 9},
  }};
  return lines;
}

void showCredits() {
  clearScreen();
  setMode(kMode12h);
  typeText(creditLines()[0]);
  waitSeconds(0.06f);
  typeText(creditLines()[1]);
  waitSeconds(0.1f);
  waitKey();
  endProgram();
}

}  // namespace morvo::app
