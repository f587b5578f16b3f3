#pragma once
// Who listens to the session: the screens, the top bars and the services. A new service plugs
// in here, once, not through the main window's hooks.
namespace korva {

class JanelaPrincipal;

// Called once by the window, after its screens exist.
void ligar_sessao(JanelaPrincipal& janela);

}  // namespace korva
