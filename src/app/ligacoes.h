#pragma once
// Who listens to the session: the screens, the top bars and the services. A new service plugs
// in here, once, not through the main window's hooks.
#include <QString>
#include <functional>

#include "run/sessao.h"
#include "screens/tela_novo_ensaio.h"

namespace korva {

class JanelaPrincipal;
class KorvaCloudService;
struct StatusCloud;

// The services a save reaches. Defaults: the real ones; tests replace them.
struct ServicosSalvar {
  // The scheduled sample the test realised is done; throws on failure.
  std::function<void(long long amostra_id, long long ensaio_id)> marcar_realizada;
  // The individual PDF of the saved test, numbered: its path; throws on failure.
  std::function<QString(long long ensaio_id)> gerar_laudo_individual;
  // Queues the result for the cloud; throws on failure, never blocks. None until the cloud
  // service exists.
  std::function<void(const EnsaioSalvo&)> enfileirar_resultado;
  static ServicosSalvar reais();
};

// The cloud's listener of a save: `enfileirar` queues the result; a failure is one warning line
// and the save goes on.
void ouvir_resultado_cloud(Sessao& sessao, std::function<void(const EnsaioSalvo&)> enfileirar);

// What follows every save, in order: the scheduled sample marked done, the individual PDF, the
// cloud queue, the history marked stale. Needs no window.
void ligar_efeitos_salvar(Sessao& sessao, ServicosSalvar servicos = ServicosSalvar::reais());

// The new-test form's view of the press: the session's summary and capacity in use.
GanchosNovoEnsaio ganchos_equipamento_novo_ensaio(Sessao& sessao);

// Called once by the window, after its screens exist: the screens and the top bars follow the
// session, "SALVAR" reaches the session, and the save's effects are connected.
void ligar_sessao(JanelaPrincipal& janela);

// After a sign-in (on the UI thread, whether or not the account window is still open): the
// provisioning it carried merged into the files and made current in the window's session as
// coming from the cloud; what was kept local and any failure are told in one warning.
void aplicar_provisionamento_cloud(JanelaPrincipal& janela, const StatusCloud& resultado);

class SincronizacaoAgenda;

// The schedule's cloud sync of the window: its callers (the schedule's button, opening the
// schedule or the home, the save's dialog, the periodic task) reach it, its line and button are
// the schedule screen's, and a finished sync reloads the schedule and the history when shown.
// Owned by the window; called by ligar_cloud.
SincronizacaoAgenda* ligar_sincronizacao_agenda(JanelaPrincipal& janela, KorvaCloudService& cloud);

// The cloud service joins the window's shutdown (after the acquisition, joined for at most
// PARADA_CLOUD_S), and the home's "KORVA CLOUD" opens its account window. The service must
// outlive the window.
void ligar_cloud(JanelaPrincipal& janela, KorvaCloudService& cloud);

}  // namespace korva
