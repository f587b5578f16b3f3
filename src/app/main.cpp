// KDX Korva: start-up in order — data folder, settings, window, services, loops.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/janela_principal.h"
#include "app/ligacoes.h"
#include "app/sincronizacao_agenda.h"
#include "base/caminhos.h"
#include "cloud/cloud_conta.h"
#include "cloud/cloud_sync.h"
#include "platform/plataforma.h"
#include "press/hardware_n1500.h"
#include "screens/assistente_calibracao.h"
#include "screens/diagnostico_n1500.h"
#include "widgets/blocos.h"
#include "widgets/traducao_qt.h"

namespace {

// Time since the process started and resident memory, for measuring start-up.
void relatar_inicio() {
  const std::optional<korva::plataforma::MedidaProcesso> m = korva::plataforma::medir_processo();
  if (!m) return;
  std::printf(
      "inicio: janela exibida %.0f ms apos o processo comecar; memoria residente %.1f MiB\n",
      m->desde_inicio_ms, m->memoria_residente_kib / 1024.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  korva::plataforma::ativar_consciencia_dpi();
  QApplication app(argc, argv);
  // Qt has just set the C library's locale from the environment; numbers (ours and those of the
  // libraries underneath) keep the decimal point whatever the desktop's language.
  std::setlocale(LC_NUMERIC, "C");
  if (!korva::instalar_traducao_qt(&app))
    std::fprintf(stderr, "Aviso: tradução do Qt (qtbase_pt_BR.qm) não encontrada em %s\n",
                 qUtf8Printable(korva::pastas_traducao_qt().join(QStringLiteral(", "))));
  app.setApplicationName(korva::APP_NOME);
  app.setApplicationVersion(korva::APP_VERSAO);
  const bool medir_inicio = app.arguments().contains("--medir-inicio");
  // "--fechar-apos-ms=N": the window closes itself N ms after it is shown, as the operator would
  // close it (tests of the shutdown with the services under way).
  int fechar_apos_ms = -1;
  for (const QString& a : app.arguments())
    if (a.startsWith(QLatin1String("--fechar-apos-ms=")))
      fechar_apos_ms = std::max(0, a.section('=', 1).toInt());

  korva::caminhos::garantir_estrutura_dados();
  korva::caminhos::migrar_dados_legados();
  korva::aplicar_estilos();

  // The technician's tools also run alone, holding the serial port themselves.
  if (app.arguments().contains("--diagnostico"))
    return korva::diagnostico_n1500::executar_diagnostico_sozinho();
  if (app.arguments().contains("--assistente-calibracao"))
    return korva::assistente_calibracao::executar_assistente_sozinho();

  int codigo = 0;
  {
    // Declared first so it outlives the window, whose shutdown stops it.
    std::unique_ptr<korva::KorvaCloudService> cloud;
    auto servico = std::make_unique<korva::N1500HardwareService>();
    korva::JanelaPrincipal janela(std::move(servico));
    // After the profiles (read by the window's session), before the window is shown.
    try {
      cloud = std::make_unique<korva::KorvaCloudService>(QString::fromLatin1(korva::APP_VERSAO));
      korva::ligar_cloud(janela, *cloud);
    } catch (const std::exception& e) {
      std::printf("Aviso Korva Cloud: servico indisponivel: %s\n", e.what());
    }
    janela.iniciar();  // the acquisition starts here
    if (cloud) cloud->iniciar();
    if (fechar_apos_ms >= 0) QTimer::singleShot(fechar_apos_ms, &janela, [&] { janela.close(); });
    if (medir_inicio) {
      // After the first paint has gone through the event loop.
      QTimer::singleShot(0, &janela, [&] {
        relatar_inicio();
        janela.close();
      });
    }
    codigo = app.exec();
    // A sign-in or a schedule sync still under way calls the service itself: the service is left
    // to the end of the process (which then leaves at once, below) rather than destroyed under it.
    if (korva::cloud_conta::operacoes_no_processo() > 0 ||
        korva::SincronizacaoAgenda::workers_no_processo() > 0)
      (void)cloud.release();
  }
  if (korva::N1500HardwareService::workers_no_processo() > 0 ||
      korva::KorvaCloudService::workers_no_processo() > 0 ||
      korva::cloud_conta::operacoes_no_processo() > 0 ||
      korva::SincronizacaoAgenda::workers_no_processo() > 0) {
    // A worker is still blocked (a serial request with a long time-out, a cloud request the
    // server holds, a sign-in under way). It ends with the process; leaving without static
    // destructors keeps it from touching anything torn down, and the exit waits neither for the
    // indicator nor the server.
    std::fflush(nullptr);
    std::_Exit(codigo);
  }
  return codigo;
}
