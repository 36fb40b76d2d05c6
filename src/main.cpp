#include "lib.h"
#include "platform/gtk/gtk_shell.h"

int main() {
  qlet::gtk::GtkShell shell;
  return qlet::run(shell);
}
