// A peer that takes the Secret Service's name on the session bus and never answers a call: the
// keyring that waits forever on a prompt nobody sees. Prints "pronto" once the name is its own,
// then runs until it is ended.
#include <gio/gio.h>

#include <cstdio>

namespace {

// Every call to this peer is swallowed, so its caller waits for a reply that never comes.
GDBusMessage* engolir(GDBusConnection*, GDBusMessage* mensagem, gboolean entrada, gpointer) {
  if (entrada && g_dbus_message_get_message_type(mensagem) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
      g_strcmp0(g_dbus_message_get_destination(mensagem), "org.freedesktop.DBus") != 0) {
    g_object_unref(mensagem);
    return nullptr;
  }
  return mensagem;
}

void adquirido(GDBusConnection*, const gchar*, gpointer) {
  std::puts("pronto");
  std::fflush(stdout);
}

void perdido(GDBusConnection*, const gchar*, gpointer laco) {
  std::fputs("o nome do serviço não pôde ser tomado\n", stderr);
  g_main_loop_quit(static_cast<GMainLoop*>(laco));
}

}  // namespace

int main() {
  GError* erro = nullptr;
  GDBusConnection* conexao = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &erro);
  if (!conexao) {
    std::fprintf(stderr, "sem barramento da sessão: %s\n", erro->message);
    g_error_free(erro);
    return 1;
  }
  GMainLoop* laco = g_main_loop_new(nullptr, FALSE);
  g_dbus_connection_add_filter(conexao, engolir, nullptr, nullptr);
  g_bus_own_name_on_connection(conexao, "org.freedesktop.secrets", G_BUS_NAME_OWNER_FLAGS_NONE,
                               adquirido, perdido, laco, nullptr);
  g_main_loop_run(laco);
  return 1;
}
