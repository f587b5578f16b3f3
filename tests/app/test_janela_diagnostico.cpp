// The real main window, its acquisition and the diagnostics window opened over it from the
// equipment configuration, against the simulated indicator on a virtual serial line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include "app/janela_simulada.h"
#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "screens/acesso_admin.h"
#include "screens/janela_configuracao_equipamento.h"
#include "screens/tela_inicio.h"
#include "support/dialogos_teste.h"
#include "widgets/botao_arredondado.h"

namespace korva {
namespace {

using teste::esperar;

class JanelaComDiagnostico : public teste::JanelaSimulada {
 protected:
  QString status_topbar() const { return janela_->tela_inicio()->topbar()->status()->text(); }
};

// The indicator falls silent while the link waits 6 s for an answer: opening the diagnostics
// window then cannot stop the acquisition within its wait. While the window is open no reading
// arrives, and no top bar says ONLINE; after it closes the acquisition runs again by itself.
TEST_F(JanelaComDiagnostico, AquisicaoVoltaDepoisDeUmaParadaQueDesistiu) {
  Json cfg = CONFIG_PADRAO;
  cfg["porta"] = par_.lado_a().toStdString();
  cfg["timeout_s"] = "6";
  ASSERT_TRUE(gravar_json_atomico(caminhos::PASTA_DADOS() + "/comunicacao_n1500.json", cfg));
  teste::Processo sim(teste::caminho_simulador(),
                      {"--porta", par_.lado_b(), "--perfil", "constante", "--carga", "1",
                       "--silencio-apos", "4", "--silencio-por", "7"});
  ASSERT_TRUE(sim.esperar_saida("pronto", 5000));
  QElapsedTimer desde_pronto;
  desde_pronto.start();
  abrir_janela();
  ASSERT_TRUE(esperar([&] { return status_topbar().endsWith("ONLINE"); }, 3500))
      << qPrintable(status_topbar());
  // The silence has begun: the link's request in progress now waits its 6 s.
  esperar([&] { return desde_pronto.elapsed() > 4500; }, 6000);

  teste::RoteiroDialogos roteiro;
  acesso_admin::definir_apresentador_acesso(
      [](QWidget*, const QString&, const QString&) { return true; });
  janela_->abrir_configuracao_equipamento();
  acesso_admin::definir_apresentador_acesso({});
  JanelaConfiguracaoEquipamento* config = janela_->janela_configuracao_equipamento();
  ASSERT_TRUE(config);
  config->botao_diagnostico()->click();
  const QPointer<QWidget> diagnostico = QApplication::activeModalWidget();
  ASSERT_TRUE(diagnostico && diagnostico != config);
  const long long seq = janela_->snapshot_hardware_n1500().seq;

  // Nothing reads the indicator now: the top bars say so.
  ASSERT_TRUE(esperar([&] { return status_topbar().endsWith("OFFLINE"); }, 1000))
      << qPrintable(status_topbar());
  diagnostico->close();
  ASSERT_TRUE(esperar([&] { return diagnostico.isNull(); }, 2000));
  // The silence ends 11 s after the indicator was ready; then the acquisition is back.
  ASSERT_TRUE(esperar([&] { return janela_->snapshot_hardware_n1500().seq > seq; }, 15000))
      << "the acquisition never ran again: " << qPrintable(status_topbar());
  EXPECT_TRUE(esperar([&] { return status_topbar().endsWith("ONLINE"); }, 1000))
      << qPrintable(status_topbar());
  config->close();
}

}  // namespace
}  // namespace korva
