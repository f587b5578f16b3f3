// The real main window (offscreen) against the simulated indicator on a virtual serial line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdio>
#include <functional>

#include "app/janela_principal.h"
#include "app/janela_simulada.h"
#include "app/preencher_formulario.h"
#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "press/hardware_n1500.h"
#include "run/tela_ensaio.h"
#include "screens/tela_inicio.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "support/pty_par.h"
#include "widgets/botao_arredondado.h"

namespace korva {
namespace {

using teste::capturar;
using teste::esperar;

class JanelaContraSimulador : public teste::JanelaSimulada {
 protected:
  QString status_topbar() const { return janela_->tela_inicio()->topbar()->status()->text(); }

  void preparar_e_iniciar(const QString& tipo) {
    preparar(tipo);
    janela_->tela_ensaio()->botao_iniciar()->click();
  }
};

TEST_F(JanelaContraSimulador, EnsaioAteRompimentoRegistrado) {
  teste::Processo sim(teste::caminho_simulador(),
                      {"--porta", par_.lado_b(), "--perfil", "prensa", "--tipo", "CP 10x20",
                       "--taxa", "4", "--pico", "8", "--repouso-inicial", "3"});
  ASSERT_TRUE(sim.esperar_saida("pronto", 5000));
  QElapsedTimer desde_abertura;
  desde_abertura.start();
  abrir_janela();
  EXPECT_EQ(janela_->windowTitle(), "KDX Korva | KDX Zezadodid");
  ASSERT_TRUE(esperar([&] { return status_topbar().endsWith("ONLINE"); }, 5000))
      << qPrintable(status_topbar());
  std::printf("status ONLINE %lld ms depois de abrir a janela\n", desde_abertura.elapsed());
  EXPECT_EQ(status_topbar(), "●  PRENSA 100t · Série - · ONLINE");

  preparar_e_iniciar("CP 10x20");
  auto* tela = janela_->tela_ensaio();
  EXPECT_EQ(tela->label_status()->text(), "ENSAIO EM ANDAMENTO · N1500 ONLINE");
  EXPECT_FALSE(tela->botao_salvar()->isEnabled());
  // Every top bar carries the status, the test screen's too.
  EXPECT_EQ(tela->topbar()->status()->text(), status_topbar());

  ASSERT_TRUE(
      esperar([&] { return tela->label_status()->text() == "ROMPIMENTO REGISTRADO"; }, 30000))
      << qPrintable(tela->label_status()->text()) << "\n"
      << sim.saida().constData();
  EXPECT_TRUE(tela->botao_salvar()->isEnabled());
  capturar(janela_.get(), "ensaio_rompido");
  EXPECT_EQ(tela->label_resultado()->text(),
            "Ensaio finalizado automaticamente - resultado pronto para salvar");
  const auto& estado = janela_->controlador_ensaio().execucao().estado();
  EXPECT_GT(estado.carga_maxima_tf, 7.5);
  EXPECT_LE(estado.carga_maxima_tf, 8.05);
  EXPECT_TRUE(dialogos_.isEmpty()) << qPrintable(dialogos_.join("\n---\n"));
  // Samples arrive about five a second and the time axis follows them, not the loop.
  const double tempo = estado.tempo_ensaio;
  const double pontos = double(estado.historico_tempo.size() - 1);
  EXPECT_GT(pontos / tempo, 3.5);
  EXPECT_LT(pontos / tempo, 5.5);

  // Leaving for home gives up the unsaved result only on the operator's word.
  teste::RoteiroDialogos roteiro({0, 1});
  janela_->abrir_inicio();
  EXPECT_EQ(janela_->tela_atual(), janela_->tela_ensaio());
  janela_->abrir_inicio();
  EXPECT_EQ(janela_->tela_atual(), janela_->tela_inicio());
  EXPECT_EQ(roteiro.titulos(), (QStringList{"Resultado não salvo", "Resultado não salvo"}));
}

// The operator clicks "▶ INICIAR" and then leans on the keyboard while the press loads: the run
// goes on with every sample, and "INÍCIO" asks before anything is thrown away.
TEST_F(JanelaContraSimulador, TeclasDuranteOCarregamentoNaoDescartamOEnsaio) {
  teste::Processo sim(teste::caminho_simulador(),
                      {"--porta", par_.lado_b(), "--perfil", "prensa", "--tipo", "CP 10x20",
                       "--taxa", "1", "--pico", "20", "--repouso-inicial", "0"});
  ASSERT_TRUE(sim.esperar_saida("pronto", 5000));
  abrir_janela();
  janela_->activateWindow();
  ASSERT_TRUE(esperar([&] { return status_topbar().endsWith("ONLINE"); }, 5000));
  preparar("CP 10x20");
  auto* tela = janela_->tela_ensaio();
  ASSERT_TRUE(
      esperar([&] { return tela->label_titulo_carga()->text() == "CARGA ATUAL · AO VIVO"; }, 2000));
  capturar(janela_.get(), "ensaio_preparado_ao_vivo");
  // The screen opens with the focus on no button.
  EXPECT_FALSE(qobject_cast<BotaoArredondado*>(QApplication::focusWidget()));
  // A real click: press and release over the button.
  BotaoArredondado* iniciar = tela->botao_iniciar();
  const QPointF meio(iniciar->width() / 2.0, iniciar->height() / 2.0);
  for (QEvent::Type tipo : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(tipo, meio, iniciar->mapToGlobal(meio), Qt::LeftButton,
                  tipo == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(iniciar, &e);
  }
  const auto& estado = janela_->controlador_ensaio().execucao().estado();
  ASSERT_TRUE(estado.ensaio_ativo);
  const auto id = estado.id_ensaio_cloud;
  EXPECT_NE(QApplication::focusWidget(), iniciar);

  teste::RoteiroDialogos roteiro;  // every question gets its default answer
  ASSERT_TRUE(esperar([&] { return estado.historico_tempo.size() >= 6; }, 5000));
  for (int tecla : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : janela_.get();
    QKeyEvent press(QEvent::KeyPress, tecla, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, tecla, Qt::NoModifier);
    QCoreApplication::sendEvent(alvo, &press);
    QCoreApplication::sendEvent(alvo, &release);
    esperar([] { return false; }, 250);
  }
  // "INÍCIO" on the test screen's top bar.
  tela->topbar()->botao_inicio()->click();
  EXPECT_EQ(roteiro.titulos(), QStringList{"Ensaio em andamento"});
  EXPECT_EQ(janela_->tela_atual(), tela);

  // Same run, no sample lost: the curve grows about five points a second with no gap.
  const auto n = estado.historico_tempo.size();
  ASSERT_TRUE(esperar([&] { return estado.historico_tempo.size() >= n + 5; }, 3000));
  EXPECT_TRUE(estado.ensaio_ativo);
  EXPECT_EQ(estado.id_ensaio_cloud, id);
  const auto& t = estado.historico_tempo;
  for (std::size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i] - t[i - 1], 0.5) << i;
  EXPECT_NEAR(double(t.size() - 1) / estado.tempo_ensaio, 5.0, 1.0);
  capturar(janela_.get(), "ensaio_em_andamento");
  EXPECT_TRUE(dialogos_.isEmpty()) << qPrintable(dialogos_.join("\n---\n"));
}

TEST_F(JanelaContraSimulador, SilencioDoIndicadorInvalidaOEnsaio) {
  teste::Processo sim(
      teste::caminho_simulador(),
      {"--porta", par_.lado_b(), "--perfil", "constante", "--carga", "3", "--silencio-apos", "4"});
  ASSERT_TRUE(sim.esperar_saida("pronto", 5000));
  abrir_janela();
  ASSERT_TRUE(esperar([&] { return status_topbar().endsWith("ONLINE"); }, 3500));
  preparar_e_iniciar("CP 15x30");
  auto* tela = janela_->tela_ensaio();
  ASSERT_EQ(tela->label_status()->text(), "ENSAIO EM ANDAMENTO · N1500 ONLINE");

  ASSERT_TRUE(esperar(
      [&] { return tela->label_status()->text() == "ENSAIO INVALIDADO · COMUNICAÇÃO PERDIDA"; },
      15000))
      << qPrintable(tela->label_status()->text());
  EXPECT_FALSE(tela->botao_salvar()->isEnabled());
  capturar(janela_.get(), "ensaio_invalidado");
  ASSERT_EQ(dialogos_.size(), 1);
  // One truth on screen: the top bars read OFFLINE when the dialog opens.
  EXPECT_TRUE(status_nos_dialogos_.value(0).endsWith("OFFLINE"))
      << qPrintable(status_nos_dialogos_.value(0));
  EXPECT_TRUE(
      dialogos_[0].startsWith("Ensaio real interrompido\n"
                              "A comunicação com o N1500 foi perdida durante o ensaio."))
      << qPrintable(dialogos_[0]);
  // The points taken before the loss stay; none is invented after it.
  const auto pontos = janela_->controlador_ensaio().execucao().estado().historico_tempo.size();
  EXPECT_GT(pontos, 5u);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 600) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(janela_->controlador_ensaio().execucao().estado().historico_tempo.size(), pontos);

  // "■ FINALIZAR" after the loss keeps it unsavable.
  tela->botao_finalizar()->click();
  EXPECT_EQ(tela->label_status()->text(), "ENSAIO INVALIDADO · NÃO SALVÁVEL");
  EXPECT_FALSE(tela->botao_salvar()->isEnabled());

  // The top bar follows the loss.
  EXPECT_TRUE(esperar([&] { return status_topbar().endsWith("OFFLINE"); }, 3000));
}

TEST_F(JanelaContraSimulador, FecharParaAAquisicaoAntesDaJanela) {
  teste::Processo sim(teste::caminho_simulador(), {"--porta", par_.lado_b()});
  ASSERT_TRUE(sim.esperar_saida("pronto", 5000));
  abrir_janela();
  ASSERT_TRUE(esperar([&] { return status_topbar().endsWith("ONLINE"); }, 3500));
  bool cloud_parada = false;
  janela_->definir_parada_cloud([&] {
    cloud_parada = true;
    throw std::runtime_error("nuvem fora");
  });
  QElapsedTimer t;
  t.start();
  janela_->close();
  EXPECT_LT(t.elapsed(), 5500);
  EXPECT_TRUE(cloud_parada);
  EXPECT_EQ(janela_->etapas_encerramento(),
            (QStringList{"aquisição N1500", "Korva Cloud", "janela"}));
  EXPECT_FALSE(janela_->isVisible());
}

}  // namespace
}  // namespace korva
