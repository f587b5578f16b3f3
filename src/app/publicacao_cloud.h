#pragma once
// The cloud's share of the run, the save, the profiles and the home screen: adapters between the
// session and KorvaCloudService, wired once by the shell. Every failure stays a console line.
#include <functional>
#include <memory>

#include "base/arquivo_json.h"
#include "run/execucao_ensaio.h"
#include "run/gravar_resultado.h"

namespace korva {

class JanelaPrincipal;
class KorvaCloudService;
class Sessao;
class TelaInicio;

// What the adapters read of the program.
struct FontesPublicacaoCloud {
  std::function<Json()> equipamento;    // snapshot of the current equipment profile
  std::function<Json()> empresa;        // snapshot of the current company profile
  std::function<bool()> prensa_online;  // the connection flag of the top bars
};

// The run's publisher: test events into the outbox, the test's state into the live slot.
std::shared_ptr<PublicadorEnsaio> criar_publicador_cloud(KorvaCloudService& cloud,
                                                         FontesPublicacaoCloud fontes);

// Queues a saved test's result with its PDF (what ServicosSalvar::enfileirar_resultado does);
// throws when the outbox cannot take it.
std::function<void(const EnsaioSalvo&)> enfileirador_resultado_cloud(KorvaCloudService& cloud,
                                                                     FontesPublicacaoCloud fontes);

// After every save: the result queued with its PDF, then the live board cleared (also when the
// queuing failed).
void ligar_resultado_cloud(Sessao& sessao, KorvaCloudService& cloud, FontesPublicacaoCloud fontes);

// Profiles and configuration applied here (never those that came from the cloud) are queued for
// the cloud while the installation is signed in.
void ligar_perfis_cloud(Sessao& sessao, KorvaCloudService& cloud);

// The home screen's cloud button and status line from the service's status; nothing without a
// home screen, and an error changes nothing.
void atualizar_status_cloud_home(TelaInicio* inicio, const KorvaCloudService& cloud);

// All of the above for the window: the run's publisher, the save, the profiles and the home's
// periodic status.
void ligar_publicacoes_cloud(JanelaPrincipal& janela, KorvaCloudService& cloud);

}  // namespace korva
