// zelvo-nat.exe: the window. The first thread becomes the GUI thread and stays it.
#include "ui/main_window.h"

int main() {
  return zelvo::ui::runMainWindow();
}
