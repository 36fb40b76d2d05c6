#include "lib.h"
#include "platform/gtk/gtk_shell.h"

int main(int argc, char** argv) {
  qlet::gtk::GtkShell shell;
  return qlet::run(shell, std::vector<std::string>(argv + 1, argv + argc));
}
