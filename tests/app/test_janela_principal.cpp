// The main window without a press: screens, status and the window-wide mouse wheel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/janela_principal.h"
#include "app/preencher_formulario.h"
#include "base/formato.h"
#include "base/geometria.h"
#include "base/paleta.h"
#include "press/hardware_n1500.h"
#include "run/tela_ensaio.h"
#include "screens/tela_historico.h"
#include "screens/tela_inicio.h"
#include "storage/banco_teste.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "support/sobreposicao.h"
#include "widgets/botao_arredondado.h"

namespace korva {
namespace {

// Built with a null service, the window must still hand out a usable snapshot: offline, seq -1 and
// a reason text.
TEST(JanelaPrincipal, SemServicoFicaOfflineComOMotivo) {
  JanelaPrincipal janela(nullptr);
  EXPECT_EQ(janela.windowTitle(), "KDX Korva | KDX Zezadodid");
  EXPECT_EQ(janela.tela_atual(), janela.tela_inicio());
  // Every screen fits the smallest window the safe geometry allows.
  EXPECT_LE(janela.minimumSizeHint().width(), 640);
  EXPECT_LE(janela.minimumSizeHint().height(), 440);
  // Each screen is measured on its own too, so a failure names the class that grew too tall
  // instead of only the window.
  for (QWidget* tela : {static_cast<QWidget*>(janela.tela_inicio()),
                        static_cast<QWidget*>(janela.tela_novo_ensaio()),
                        static_cast<QWidget*>(janela.tela_ensaio())})
    EXPECT_LE(tela->minimumSizeHint().height(), 440) << tela->metaObject()->className();
  // Qt will not make a window smaller than its layout's minimum, so still being exactly 640x440
  // after the events run shows the content really fits.
  janela.resize(640, 440);
  janela.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(janela.size(), QSize(640, 440));
  const auto snap = janela.snapshot_hardware_n1500();
  EXPECT_FALSE(snap.online);
  EXPECT_EQ(snap.seq, -1);
  EXPECT_EQ(snap.erro, "Serviço N1500 não inicializado.");
  // Called directly so the top bar text is up to date before it is read below.
  janela.sincronizar_status_hardware_n1500();
  auto* status = janela.tela_inicio()->topbar()->status();
  EXPECT_EQ(status->text(), "●  PRENSA 100t · Série - · OFFLINE");

  // "▶ INICIAR" without a press is refused with its dialog.
  QStringList dialogos;
  // The presenter takes the place of the error dialog and keeps only the title, so the click below
  // returns and the refusal can be compared.
  janela.tela_ensaio()->definir_apresentador_erro(
      [&](const QString& titulo, const QString&) { dialogos << titulo; });
  janela.abrir_novo_ensaio();
  teste::continuar_ensaio_rapido(janela.tela_novo_ensaio(), "CP 10x20");
  EXPECT_EQ(janela.tela_atual(), janela.tela_ensaio());
  janela.tela_ensaio()->botao_iniciar()->click();
  EXPECT_EQ(dialogos, QStringList{"N1500 indisponível"});
  EXPECT_EQ(janela.tela_ensaio()->label_status()->text(), "AGUARDANDO N1500 ONLINE");
}

// Leaving the test screen while a run is under way asks first; "no" (the default) stays with the
// run, "yes" ends it without a further word. Closing the program asks the same.
TEST(JanelaPrincipal, DeixarOEnsaioEmAndamentoPerguntaAntes) {
  // The history and the schedule read the test database when they open.
  teste::BancoTemporario banco_teste;
  // Declared after the database, so it is destroyed first and the screens never outlive the
  // database they read.
  JanelaPrincipal janela(nullptr);
  auto& run = janela.controlador_ensaio().execucao();
  SnapshotN1500 snap;
  snap.online = true;
  snap.erro = "";
  snap.valor_tf = 1.0;
  snap.seq = 1;
  // The source hands out the same online reading of 1 tf with seq 1, stamped with the current time
  // at each request, so it never looks old however long the cases take.
  run.definir_fonte_snapshot([&] {
    snap.sample_time = relogio_monotonico();
    return snap;
  });
  QStringList dialogos;
  janela.tela_ensaio()->definir_apresentador_erro(
      [&](const QString& titulo, const QString&) { dialogos << titulo; });
  // Each case pairs a way out with the screen it must reach; a null destino means the test only
  // checks that the test screen was left.
  const struct {
    const char* nome;
    void (JanelaPrincipal::*abrir)();
    QWidget* destino;
  } casos[] = {
      {"histórico", &JanelaPrincipal::abrir_historico, nullptr},
      {"agenda", &JanelaPrincipal::abrir_agenda_amostras, nullptr},
      {"suporte", &JanelaPrincipal::abrir_suporte, nullptr},
      {"início", &JanelaPrincipal::abrir_inicio, janela.tela_inicio()},
      {"novo ensaio", &JanelaPrincipal::abrir_novo_ensaio, janela.tela_novo_ensaio()},
  };
  // Every case prepares and starts a run of its own, because accepting the question at the end of
  // the previous case ended that one.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    janela.abrir_novo_ensaio();
    teste::continuar_ensaio_rapido(janela.tela_novo_ensaio(), "CP 10x20");
    janela.tela_ensaio()->botao_iniciar()->click();
    ASSERT_TRUE(run.estado().ensaio_ativo);
    // Kept to show later that giving up the run leaves the label as it was.
    const QString status = janela.tela_ensaio()->label_status()->text();
    {
      teste::RoteiroDialogos roteiro;  // the default answer
      (janela.*c.abrir)();
      EXPECT_EQ(roteiro.titulos(), QStringList{"Ensaio em andamento"});
      EXPECT_EQ(janela.tela_atual(), janela.tela_ensaio());
      EXPECT_TRUE(run.estado().ensaio_ativo);
    }
    {
      // The scripted answer 1 accepts the question. A single request in the list proves that no
      // second dialog follows the first.
      teste::RoteiroDialogos roteiro({1});
      (janela.*c.abrir)();
      EXPECT_EQ(roteiro.pedidos().size(), 1u);
      EXPECT_NE(janela.tela_atual(), janela.tela_ensaio());
      if (c.destino) {
        EXPECT_EQ(janela.tela_atual(), c.destino);
      }
      EXPECT_FALSE(run.estado().ensaio_ativo);
      // A run given up by the operator is ended but not marked invalid, unlike one that lost its
      // readings.
      EXPECT_FALSE(run.estado().ensaio_invalidado);
      EXPECT_EQ(janela.tela_ensaio()->label_status()->text(), status);
    }
  }
  // Away from the test screen there is nothing to ask.
  {
    teste::RoteiroDialogos roteiro;
    janela.abrir_historico();
    janela.abrir_inicio();
    EXPECT_TRUE(roteiro.pedidos().empty());
  }
  // Closing the program during a run.
  janela.abrir_novo_ensaio();
  teste::continuar_ensaio_rapido(janela.tela_novo_ensaio(), "CP 10x20");
  janela.tela_ensaio()->botao_iniciar()->click();
  {
    teste::RoteiroDialogos roteiro;
    // close() returns false when the window refuses the close event. The empty list of steps shows
    // that the shutdown had not begun before the question was answered.
    EXPECT_FALSE(janela.close());
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_TRUE(roteiro.pedidos()[0].texto.contains("Fechar o KDX Korva descarta"));
    EXPECT_TRUE(run.estado().ensaio_ativo);
    EXPECT_TRUE(janela.etapas_encerramento().isEmpty());
  }
  {
    teste::RoteiroDialogos roteiro({1});
    EXPECT_TRUE(janela.close());
    EXPECT_EQ(janela.etapas_encerramento().last(), "janela");
  }
  // None of the six starts above, five in the loop and one before closing, was refused with an
  // error.
  EXPECT_TRUE(dialogos.isEmpty());
}

// A test another program wrote while the history was away shows when it is opened again.
TEST(JanelaPrincipal, HistoricoAbertoDeNovoMostraOEnsaioDeOutroPrograma) {
  teste::BancoTemporario banco;
  JanelaPrincipal janela(nullptr);
  janela.abrir_historico();
  ASSERT_EQ(janela.tela_atual(), janela.tela_historico());
  // The load has to finish before the rows are counted. Zero rows here means that the single row
  // found later can only come from the insert below.
  janela.tela_historico()->esperar_carga();
  EXPECT_EQ(janela.tela_historico()->modelo()->rowCount(), 0);
  // The history has to be left first, so that the next call opens it again instead of finding it
  // already on screen.
  janela.abrir_inicio();
  ASSERT_EQ(banco.executar_em_outro_programa(
                "INSERT INTO ensaios (tipo_amostra, numero_amostra, cliente) "
                "VALUES ('CP 10x20', 'DE-FORA', 'Outro programa')"),
            "");
  janela.abrir_historico();
  janela.tela_historico()->esperar_carga();
  ASSERT_EQ(janela.tela_historico()->modelo()->rowCount(), 1);
  EXPECT_EQ(janela.tela_historico()->modelo()->texto(0, COLUNA_AMOSTRA), "DE-FORA");
}

TEST(JanelaPrincipal, RodaDoMouseRolaAAreaAtivaDeQualquerPonto) {
  JanelaPrincipal janela(nullptr);
  janela.resize(1000, 700);
  janela.show();
  auto* area = new QScrollArea(janela.tela_inicio());
  auto* conteudo = new QWidget;
  // The tall content gives the scroll bar its range; without it the starting value of 1000 would
  // be clamped.
  conteudo->setMinimumHeight(5000);
  area->setWidget(conteudo);
  area->verticalScrollBar()->setSingleStep(10);
  area->verticalScrollBar()->setValue(1000);
  janela.definir_canvas_rolagem(area);

  QLabel* titulo = janela.tela_inicio()->topbar()->titulo();
  // The event goes to the title label, outside the scroll area, so only the window-wide handling
  // can move the bar. Qt counts 120 per wheel notch: 240 is two units of 10, taking 1000 to 980,
  // and -30 is a quarter notch that still moves a whole unit, to 990.
  auto rodar = [&](int delta) {
    QWheelEvent ev(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(titulo, &ev);
    return area->verticalScrollBar()->value();
  };
  EXPECT_EQ(rodar(240), 980);  // two units up
  EXPECT_EQ(rodar(-30), 990);  // a small movement still scrolls one unit
  // With a target still set, the next -240 would give 1010; staying at 990 shows that the wheel
  // was released.
  janela.definir_canvas_rolagem(nullptr);
  EXPECT_EQ(rodar(-240), 990);  // without an active area nothing moves
}

// The test screen in the main window as each monitor sizes it: every control of the run on
// screen without scrolling, nothing overlapping, every button within reach of Tab.
TEST(JanelaPrincipal, TelaDeEnsaioEmCadaMonitor) {
  JanelaPrincipal janela(nullptr);
  janela.show();
  janela.abrir_novo_ensaio();
  teste::continuar_ensaio_rapido(janela.tela_novo_ensaio(), "CP 10x20");
  TelaEnsaio* t = janela.tela_ensaio();
  for (const QSize monitor : {QSize(640, 440), QSize(1366, 768), QSize(1920, 1080)}) {
    SCOPED_TRACE(testing::Message() << monitor.width() << "x" << monitor.height());
    const GeometriaJanela g = calcular_geometria_segura({0, 0, monitor.width(), monitor.height()});
    // The minimum is set before the size because Qt clamps a resize to the minimum in force, which
    // is still the previous monitor's until it is replaced.
    janela.setMinimumSize(g.largura_minima, g.altura_minima);
    janela.resize(g.largura, g.altura);
    // Laying out one level can post further layout events, so several passes let the sizes settle
    // before anything is measured.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // Stops here if the content forced another size, since the checks below would then describe a
    // window this monitor never shows.
    ASSERT_EQ(janela.size(), QSize(g.largura, g.altura));
    teste::verificar_janela(
        &janela, {t->topbar()->botao_inicio(), t->botao_novo(), t->botao_iniciar(),
                  t->botao_finalizar(), t->botao_salvar(), t->botao_relatorio_individual(),
                  t->botao_relatorio_grupo(), t->check_inicio_automatico(), t->link_ajustar()});
    // The monitor size is part of the name, as in janela_ensaio_monitor_640x440, so the three
    // captures do not overwrite each other.
    teste::capturar(&janela,
                    qPrintable(QStringLiteral("janela_ensaio_monitor_%1x%2")
                                   .arg(monitor.width())
                                   .arg(monitor.height())),
                    {janela.size()});
  }
}

}  // namespace
}  // namespace korva
