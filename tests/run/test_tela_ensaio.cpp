/*
 * Drives the test screen through its real buttons and checks the captions, colours and enabled
 * states that follow. The fixture feeds the controller from a fake clock and an instrument
 * snapshot it changes by hand; one pass of the controller takes them in and the screen shows the
 * outcome. Error dialogs are recorded by a replacement presenter and questions are answered by a
 * script, so nothing waits for a person. The passes are called directly, except in one test that
 * lets the 100 ms loop run on an event loop. The screen is only a view, so the controller is
 * created before it and destroyed after it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "base/paleta.h"
#include "run/tela_ensaio.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "support/impressao_qt.h"
#include "widgets/botao_arredondado.h"
#include "widgets/rotulos.h"

namespace korva {
namespace {

// WindowText is the palette role a QLabel draws its text with, so this gives the colour the
// operator sees.
QColor cor(QLabel* l) { return l->palette().color(QPalette::WindowText); }

// Searches the whole tree below raiz, hidden labels included, and matches the complete text; a
// caption that is only part of a longer label does not count.
bool tem_label(QWidget* raiz, const QString& texto) {
  for (auto* l : raiz->findChildren<QLabel*>())
    if (l->text() == texto) return true;
  return false;
}

// Waits inside a nested event loop, so timers keep firing meanwhile; a plain sleep would block the
// thread and the controller's loop would never get a pass.
void esperar(int ms) {
  QEventLoop laco;
  QTimer::singleShot(ms, &laco, &QEventLoop::quit);
  laco.exec();
}

class Tela : public ::testing::Test {
 protected:
  // The controller reads this clock and snap through lambdas at each call, so a change made here
  // is seen at the next pass without telling it.
  double agora = 500.0;
  SnapshotN1500 snap;
  // Handed over by the screen while it is being built; the label belongs to the screen's top bar
  // and is not to be deleted here.
  QLabel* status_registrado = nullptr;
  std::vector<std::pair<QString, QString>> dialogos;
  // Declared before ctl, so the folder is removed only after the controller that keeps its
  // automation file there has been destroyed.
  QTemporaryDir dir;
  std::unique_ptr<ControladorEnsaio> ctl;  // outlives the screen, which is a view of it
  std::unique_ptr<TelaEnsaio> tela;

  void SetUp() override {
    snap.online = true;
    snap.erro = "";
    snap.seq = 1;
    snap.valor_tf = 0.0;
    snap.sample_time = agora;
    ConfigControladorEnsaio config;
    // The automatic start settings live in this test's own folder, so switching them on in one
    // test does not carry over to another.
    config.caminho_automacao = dir.filePath("automacao_ensaio.json");
    ctl = std::make_unique<ControladorEnsaio>(
        FontesEnsaio{[this] { return agora; }, [this] { return snap; }, {}, {}}, config);
    tela = std::make_unique<TelaEnsaio>(
        nullptr, *ctl, [] {}, [this](QLabel* l) { status_registrado = l; });
    // Stores title and text and returns at once; a modal dialog would hold up the test at the
    // click or pass that raised it.
    tela->definir_apresentador_erro(
        [this](const QString& t, const QString& x) { dialogos.emplace_back(t, x); });
    DadosEnsaio d;
    ctl->execucao().definir_ensaio("CP 10x20", d);
    tela->resize(1280, 860);
    // Shown and given its events before the test body, so that the layout has been worked out when
    // sizes and positions are compared.
    tela->show();
    QCoreApplication::processEvents();
  }

  // Delivers one sample and runs one pass at once. The higher seq marks the reading as new, since
  // passes over an unchanged seq add no point, and sample_time moves with the clock so that the
  // reading counts as current. A larger dt stands for a slower stretch, as in the tail of a
  // rupture.
  void leitura(double tf, double dt = 0.2) {
    agora += dt;
    snap.seq++;
    snap.valor_tf = tf;
    snap.sample_time = agora;
    ctl->execucao().passo();
  }
};

TEST_F(Tela, MontagemInicial) {
  EXPECT_EQ(tela->topbar()->titulo()->text(), QStringLiteral("Painel de ensaio"));
  EXPECT_EQ(
      tela->topbar()->subtitulo()->text(),
      QStringLiteral("Aquisição, curva de ruptura e velocidade de carregamento em tempo real."));
  EXPECT_EQ(status_registrado, tela->topbar()->status());
  // These captions have no accessor of their own, so they are looked up by text anywhere on the
  // screen.
  for (const char* t : {"CURVA DO ENSAIO", "Resistência à compressão × tempo",
                        "VELOCIDADE DE CARREGAMENTO", "Monitoramento em tempo real", "TAXA ATUAL",
                        "RESULTADO DO ENSAIO", "Picos registrados durante a ruptura",
                        "CARGA MÁXIMA", "FORÇA MÁXIMA", "RESISTÊNCIA MÁXIMA"})
    EXPECT_TRUE(tem_label(tela.get(), QString::fromUtf8(t))) << t;

  EXPECT_EQ(tela->label_status()->text(), QStringLiteral("AGUARDANDO ENSAIO"));
  EXPECT_EQ(cor(tela->label_status()), QColor(COR_TEXTO));
  EXPECT_EQ(tela->label_resultado()->text(), QString());
  // The load is written with a decimal comma, force and strength with a point; the tests fix both
  // forms as they are.
  EXPECT_EQ(tela->label_carga()->text(), QStringLiteral("0,00 tf"));
  EXPECT_EQ(tela->label_forca()->text(), QStringLiteral("0.0 kN"));
  EXPECT_EQ(tela->label_resistencia()->text(), QStringLiteral("0.00 MPa"));
  EXPECT_GT(tela->label_resistencia()->font().pointSize(), tela->label_carga()->font().pointSize());
  EXPECT_EQ(tela->label_taxa()->text(), QStringLiteral("0.00 MPa/s"));
  EXPECT_EQ(tela->label_faixa()->text(), QStringLiteral("Faixa: --"));
  EXPECT_EQ(tela->label_orientacao()->text(), QStringLiteral("AGUARDANDO"));
  EXPECT_EQ(tela->label_tendencia()->text(), QStringLiteral("Tendência: --"));
  EXPECT_EQ(tela->label_media()->text(), QStringLiteral("Média: 0.00 MPa/s"));
  EXPECT_EQ(tela->label_dentro_faixa()->text(), QStringLiteral("Dentro da faixa: 0.0%"));
  EXPECT_EQ(tela->label_referencia()->text(), QString());
  EXPECT_EQ(tela->check_inicio_automatico()->text(), QStringLiteral("INÍCIO AUTOMÁTICO"));
  EXPECT_TRUE(tela->link_ajustar()->font().underline());

  struct Botao {
    BotaoArredondado* b;
    const char* texto;
    bool habilitado;
  } botoes[] = {{tela->botao_novo(), "← NOVO", true},
                {tela->botao_iniciar(), "▶ INICIAR", true},
                {tela->botao_finalizar(), "■ FINALIZAR", true},
                {tela->botao_salvar(), "SALVAR", false},
                {tela->botao_relatorio_individual(), "RELATÓRIO INDIVIDUAL", false},
                {tela->botao_relatorio_grupo(), "RELATÓRIO DO GRUPO", false}};
  for (const auto& b : botoes) {
    EXPECT_EQ(b.b->text(), QString::fromUtf8(b.texto));
    EXPECT_EQ(b.b->isEnabled(), b.habilitado) << b.texto;
  }

  // Curve card three quarters, rate card one quarter of the row; the curve at least its rule's
  // height (more when the window has height to spare), the gauge at its own.
  EXPECT_GE(tela->canvas_curva()->height(), 215);
  EXPECT_EQ(tela->canvas_medidor()->height(), 28);
  // The cast keeps the fraction; dividing the two integer widths would cut 2.9 down to 2.
  const double razao = double(tela->card_curva()->width()) / tela->card_taxa()->width();
  // Spacing and whole pixels keep the ratio from being exactly 3, so 2.65 to 3.35 is accepted.
  EXPECT_NEAR(razao, 3.0, 0.35);
  // With no run there is nothing drawn in the middle of the plot, so that pixel must show the
  // background. The position comes from the image's own size, which on a scaled display differs
  // from the widget's.
  const QImage curva = tela->canvas_curva()->grab().toImage();
  EXPECT_EQ(curva.pixelColor(curva.width() / 2, curva.height() / 2), QColor(COR_GRAFICO));
  EXPECT_LE(tela->rodape()->geometry().bottom(), tela->height());
}

TEST_F(Tela, RupturaRegistradaHabilitaSalvarUmaVez) {
  int pedidos_salvar = 0;
  GanchosEnsaio ganchos;
  // The hook only counts and stores nothing, so the test itself has to report the save with
  // marcar_salvo, as a real save would.
  ganchos.salvar = [&](ControladorEnsaio& c) {
    EXPECT_EQ(&c, ctl.get());
    ++pedidos_salvar;
  };
  ctl->definir_ganchos(ganchos);
  tela->botao_iniciar()->click();
  EXPECT_EQ(tela->label_status()->text(), QStringLiteral("ENSAIO EM ANDAMENTO · N1500 ONLINE"));
  EXPECT_EQ(cor(tela->label_status()), QColor(COR_VERDE));
  EXPECT_EQ(tela->label_resultado()->text(),
            QStringLiteral("Aquisição real ativa · leitura da PV diretamente em tf"));
  EXPECT_EQ(tela->label_status_auto()->text(), QStringLiteral("AUTO · PAUSADO DURANTE O ENSAIO"));

  leitura(6.0);
  leitura(12.35);
  // From the peak of 12.35 tf the load falls to 9 tf, about 73% of it. That is enough to detect
  // the rupture but not to close the run, so saving stays off while the drop is recorded.
  leitura(9.0);
  EXPECT_EQ(tela->label_status()->text(),
            QStringLiteral("ROMPIMENTO DETECTADO · REGISTRANDO QUEDA"));
  EXPECT_EQ(cor(tela->label_status()), QColor(COR_AMARELO));
  EXPECT_FALSE(tela->botao_salvar()->isEnabled());
  // The load goes on falling to 4 and then 1 tf, with a clock step of 1.0 each; after the second
  // reading the run has closed by itself.
  leitura(4.0, 1.0);
  leitura(1.0, 1.0);

  EXPECT_EQ(tela->label_status()->text(), QStringLiteral("ROMPIMENTO REGISTRADO"));
  EXPECT_EQ(cor(tela->label_status()), QColor(COR_VERMELHO));
  EXPECT_EQ(tela->label_resultado()->text(),
            QStringLiteral("Ensaio finalizado automaticamente - resultado pronto para salvar"));
  EXPECT_EQ(tela->label_orientacao()->text(), QStringLiteral("ROMPIMENTO — MEDIÇÃO ENCERRADA"));
  EXPECT_EQ(tela->label_carga()->text(), QStringLiteral("12,35 tf"));
  // 12.35 tf × 9.80665 = 121.11 kN, shown with one decimal.
  EXPECT_EQ(tela->label_forca()->text(), QStringLiteral("121.1 kN"));
  // 121112 N over 7850 mm² is 15.428 MPa, shown as 15.43. The area is the rounded 0.785 dm²; the
  // unrounded 7853.98 mm² would give 15.42, so a change in that rounding shows up here.
  EXPECT_EQ(tela->label_resistencia()->text(), QStringLiteral("15.43 MPa"));
  EXPECT_TRUE(tela->botao_salvar()->isEnabled());
  // A picture is written only when the variable names a folder; an ordinary run leaves no files
  // behind.
  if (const QByteArray pasta = qgetenv("KORVA_CAPTURAS"); !pasta.isEmpty()) {
    QCoreApplication::processEvents();
    tela->grab().save(QString::fromLocal8Bit(pasta) + "/tela_ensaio_ruptura.png");
  }

  tela->botao_salvar()->click();
  EXPECT_EQ(pedidos_salvar, 1);
  ctl->marcar_salvo(17);
  EXPECT_FALSE(tela->botao_salvar()->isEnabled());
  EXPECT_TRUE(tela->botao_relatorio_individual()->isEnabled());
  // Finishing again after the save must not bring the save button back, or the same result could
  // be stored twice.
  tela->botao_finalizar()->click();
  EXPECT_FALSE(tela->botao_salvar()->isEnabled());
  tela->botao_salvar()->click();  // disabled: no second save
  EXPECT_EQ(pedidos_salvar, 1);
}

// The specimen is destroyed by its test: a run under way or a result not saved ends only when
// the operator says so, and a stray key never says it.
TEST_F(Tela, NadaEncerraOEnsaioSemConfirmacao) {
  int novos = 0;
  QObject::connect(tela.get(), &TelaEnsaio::novo_solicitado, [&] { ++novos; });
  // The number of curve points tells a run that went on from one that was restarted: a restart
  // takes it back to its first value, which a check of ativo alone would miss.
  auto pontos = [&] { return ctl->execucao().estado().historico_tempo.size(); };
  auto ativo = [&] { return ctl->execucao().estado().ensaio_ativo; };

  {  // Nothing to lose yet: no question.
    teste::RoteiroDialogos roteiro;
    tela->botao_iniciar()->click();
    EXPECT_TRUE(roteiro.pedidos().empty());
  }
  ASSERT_TRUE(ativo());
  const auto pontos_no_inicio = pontos();
  leitura(1.0);
  leitura(2.0);
  const auto antes = pontos();

  // A click leaves no focus on the run buttons: Space and Return reach nothing.
  EXPECT_NE(QApplication::focusWidget(), tela->botao_iniciar());
  for (int tecla : {Qt::Key_Space, Qt::Key_Return}) {
    // Keys go to the widget with the focus, as they would from a keyboard, and to the screen
    // itself when nothing has it.
    QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : tela.get();
    QKeyEvent k(QEvent::KeyPress, tecla, Qt::NoModifier);
    QCoreApplication::sendEvent(alvo, &k);
  }
  EXPECT_TRUE(ativo());
  EXPECT_EQ(pontos(), antes);

  struct Caso {
    const char* nome;
    std::function<void()> acao;
    QString titulo;
    QString manter;
    QString descartar;
  };
  // The second case gives INICIAR the focus on purpose. Space then does press the button, so it is
  // the question, not the missing focus, that has to protect the run.
  const Caso em_andamento[] = {
      {"INICIAR", [&] { tela->botao_iniciar()->click(); }, "Ensaio em andamento",
       "Continuar o ensaio", "Descartar e reiniciar"},
      {"Tab até INICIAR e espaço",
       [&] {
         tela->botao_iniciar()->setFocus(Qt::TabFocusReason);
         QKeyEvent k(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
         QCoreApplication::sendEvent(tela->botao_iniciar(), &k);
       },
       "Ensaio em andamento", "Continuar o ensaio", "Descartar e reiniciar"},
      {"NOVO", [&] { tela->botao_novo()->click(); }, "Ensaio em andamento", "Continuar o ensaio",
       "Descartar o ensaio"},
  };
  for (const Caso& c : em_andamento) {
    SCOPED_TRACE(c.nome);
    teste::RoteiroDialogos roteiro;  // every question answered with its default
    const auto n = pontos();
    c.acao();
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    const PedidoDialogo& p = roteiro.pedidos()[0];
    EXPECT_EQ(p.titulo, c.titulo);
    EXPECT_TRUE(p.texto.endsWith("Descartar o ensaio?")) << p.texto.toStdString();
    EXPECT_EQ(p.botoes, (QStringList{c.manter, c.descartar}));
    // Button 0 keeps the run and is both the default and the cancel answer, so Return and Escape
    // alike leave it going.
    EXPECT_EQ(p.padrao, 0);
    EXPECT_EQ(p.cancelar, 0);
    EXPECT_TRUE(ativo());
    EXPECT_EQ(novos, 0);
    EXPECT_EQ(pontos(), n);
    // A run that had been stopped would add nothing here; one more point shows that the question
    // did not disturb the acquisition.
    leitura(3.0);  // the run goes on with every sample
    EXPECT_EQ(pontos(), n + 1);
  }
  // "Descartar e reiniciar" starts afresh.
  {
    // Answer 1 picks the second button, the one that discards.
    teste::RoteiroDialogos roteiro({1});
    tela->botao_iniciar()->click();
    EXPECT_TRUE(ativo());
    // The curve is back to the number of points it had right after the first start, so none of the
    // earlier samples were kept.
    EXPECT_EQ(pontos(), pontos_no_inicio);
  }

  // A ruptured result not saved yet is asked for as well; once saved it goes without a word.
  leitura(6.0);
  leitura(12.35);
  leitura(9.0);
  leitura(4.0, 1.0);
  leitura(1.0, 1.0);
  ASSERT_FALSE(ativo());
  ASSERT_TRUE(tela->botao_salvar()->isEnabled());
  {
    teste::RoteiroDialogos roteiro;
    tela->botao_novo()->click();
    tela->botao_iniciar()->click();
    // NOVO and INICIAR each ask once. Keeping the result the first time does not count as an
    // answer for the second, and the peak of 12,35 tf is still displayed afterwards.
    EXPECT_EQ(roteiro.titulos(), (QStringList{"Resultado não salvo", "Resultado não salvo"}));
    EXPECT_EQ(roteiro.pedidos()[0].botoes,
              (QStringList{"Manter o resultado", "Descartar o resultado"}));
    EXPECT_EQ(novos, 0);
    EXPECT_EQ(tela->label_carga()->text(), QStringLiteral("12,35 tf"));
  }
  {  // Given up once, it is not asked for again on the way out.
    teste::RoteiroDialogos roteiro({1});
    tela->botao_novo()->click();
    EXPECT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(novos, 1);
    EXPECT_FALSE(ctl->pergunta_descarte(AcaoDescarte::Sair));
  }
  // No script is needed for this start: the result was given up just before, so there is nothing
  // to ask about.
  tela->botao_iniciar()->click();
  for (double tf : {6.0, 12.35, 9.0}) leitura(tf);
  leitura(4.0, 1.0);
  leitura(1.0, 1.0);
  ASSERT_TRUE(tela->botao_salvar()->isEnabled());
  // Only the mark is set, with no database behind it; from here on the controller treats the
  // result as stored and lets it go.
  ctl->marcar_salvo(5);
  {
    teste::RoteiroDialogos roteiro;
    EXPECT_FALSE(ctl->pergunta_descarte(AcaoDescarte::Sair));
    tela->botao_novo()->click();
    EXPECT_TRUE(roteiro.pedidos().empty());
    EXPECT_EQ(novos, 2);
  }
  // An invalidated run cannot be saved: nothing to lose.
  tela->botao_iniciar()->click();
  // Going offline during a run invalidates it at the very next pass, without waiting for the last
  // reading to grow old.
  snap.online = false;
  ctl->execucao().passo();
  ASSERT_TRUE(ctl->execucao().estado().ensaio_invalidado);
  EXPECT_FALSE(ctl->pergunta_descarte(AcaoDescarte::Sair));
}

// Before a run the load box shows the load on the press now, captioned as live; never a guess,
// and never over a run's result.
TEST_F(Tela, CargaAoVivoAntesDoEnsaio) {
  // Caption and value are compared as a pair, because a live load under the caption of a peak, or
  // the reverse, would mislead the operator.
  auto caixa = [&] {
    return std::make_pair(tela->label_titulo_carga()->text(), tela->label_carga()->text());
  };
  const auto repouso = std::make_pair(QStringLiteral("CARGA MÁXIMA"), QStringLiteral("0,00 tf"));
  const auto ao_vivo = [](const char* carga) {
    return std::make_pair(QStringLiteral("CARGA ATUAL · AO VIVO"), QString::fromUtf8(carga));
  };
  EXPECT_EQ(caixa(), repouso);
  leitura(3.0);  // no run: the pass only looks
  EXPECT_EQ(caixa(), ao_vivo("3,00 tf"));
  EXPECT_EQ(cor(tela->label_titulo_carga()), QColor(COR_VERDE));
  // Rounded to two decimals, with a comma: 3.256 becomes 3,26.
  leitura(3.256);
  EXPECT_EQ(caixa(), ao_vivo("3,26 tf"));
  agora += 5.0;  // the last reading grows old: not shown as the load now
  // The pass is called directly because leitura would date the sample anew. The reading keeps its
  // old time, 5.0 behind the clock, and the box falls back to its resting state.
  ctl->execucao().passo();
  EXPECT_EQ(caixa(), repouso);
  leitura(2.5);
  // The 2.5 tf sample is still fresh, so it is the offline flag alone that takes the live load off
  // the box.
  snap.online = false;
  ctl->execucao().passo();
  EXPECT_EQ(caixa(), repouso);
  snap.online = true;

  // The run shows its own peak; after it, the result stays.
  leitura(0.5);
  tela->botao_iniciar()->click();
  EXPECT_EQ(caixa().first, QStringLiteral("CARGA MÁXIMA"));
  for (double tf : {6.0, 12.35, 9.0}) leitura(tf);
  leitura(4.0, 1.0);
  leitura(1.0, 1.0);
  ASSERT_FALSE(ctl->execucao().estado().ensaio_ativo);
  // A pass after the end brings in 0.2 tf, but the peak of the finished run stays until a new
  // panel is opened.
  leitura(0.2);
  EXPECT_EQ(caixa(), std::make_pair(QStringLiteral("CARGA MÁXIMA"), QStringLiteral("12,35 tf")));
  // A fresh panel goes live again.
  ctl->abrir_ensaio(ctl->dados_ensaio(), QStringLiteral("CP 10x20"));
  leitura(1.0);
  EXPECT_EQ(caixa(), ao_vivo("1,00 tf"));
}

TEST_F(Tela, DialogosDeFalhaDeAquisicao) {
  snap.online = false;
  // The instrument's own error text has to reach the dialog as the reason, so the operator learns
  // what to look at.
  snap.erro = "Porta COM3 não encontrada.";
  tela->botao_iniciar()->click();
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_EQ(dialogos[0].first, QStringLiteral("N1500 indisponível"));
  EXPECT_TRUE(dialogos[0].second.contains(QStringLiteral("Motivo: Porta COM3 não encontrada.")));
  EXPECT_EQ(tela->label_status()->text(), QStringLiteral("AGUARDANDO N1500 ONLINE"));
  EXPECT_EQ(cor(tela->label_status()), QColor(COR_VERMELHO));

  snap.online = true;
  // The sample is dated again so that it is current at the start. snap.erro keeps its old text,
  // which does not stop the run: the online flag decides.
  snap.sample_time = agora;
  tela->botao_iniciar()->click();
  leitura(3.0);
  // The instrument is still online but delivers no value, and that too counts as lost
  // communication and invalidates the run.
  snap.valor_tf.reset();
  ctl->execucao().passo();
  ASSERT_EQ(dialogos.size(), 2u);
  EXPECT_EQ(dialogos[1].first, QStringLiteral("Ensaio real interrompido"));
  EXPECT_EQ(tela->label_status()->text(),
            QStringLiteral("ENSAIO INVALIDADO · COMUNICAÇÃO PERDIDA"));
  EXPECT_EQ(tela->label_orientacao()->text(),
            QStringLiteral("MEDIÇÃO INVALIDADA — VERIFIQUE N1500 / RS-485"));
  EXPECT_EQ(cor(tela->label_orientacao()), QColor(COR_VERMELHO));
  EXPECT_FALSE(tela->botao_salvar()->isEnabled());
  // Finishing an invalidated run changes the status text but never makes it savable.
  tela->botao_finalizar()->click();
  EXPECT_EQ(tela->label_status()->text(), QStringLiteral("ENSAIO INVALIDADO · NÃO SALVÁVEL"));
  EXPECT_FALSE(tela->botao_salvar()->isEnabled());
}

TEST_F(Tela, LacoDe100msPausaDuranteODialogo) {
  // Starts as true, so the check below fails if the presenter is never called or is called with
  // the loop armed.
  bool armado_no_dialogo = true;
  tela->definir_apresentador_erro([&](const QString& t, const QString&) {
    dialogos.emplace_back(t, QString());
    armado_no_dialogo = ctl->loop_armado();
  });
  tela->botao_iniciar()->click();
  ctl->iniciar_loop();
  // Only seq and the load change; the fake clock stands still while real time passes in esperar.
  // The start gave the first point and this reading gives the second, however many passes see it.
  snap.seq++;
  snap.valor_tf = 2.0;
  esperar(350);  // three passes over one new reading: one point
  EXPECT_EQ(ctl->execucao().estado().historico_tempo.size(), 2u);
  EXPECT_TRUE(ctl->loop_armado());

  snap.online = false;
  esperar(250);
  // The wait leaves room for more than one pass, yet the loss is announced once, because the run
  // is already invalidated after the first.
  ASSERT_EQ(dialogos.size(), 1u);
  EXPECT_FALSE(armado_no_dialogo);  // the next pass waits for the dialog to close
  EXPECT_TRUE(ctl->loop_armado());
  // Stopped before the test ends, so that no further pass is scheduled while the fixture is taken
  // apart.
  ctl->parar_loop();
  EXPECT_FALSE(ctl->loop_armado());
}

TEST_F(Tela, NovoLegendasEInicioAutomatico) {
  int novos = 0, ajustes = 0;
  QObject::connect(tela.get(), &TelaEnsaio::novo_solicitado, [&] { ++novos; });
  QObject::connect(tela.get(), &TelaEnsaio::ajustar_inicio_automatico_solicitado,
                   [&] { ++ajustes; });
  tela->botao_iniciar()->click();
  {
    teste::RoteiroDialogos roteiro({1});  // "Descartar o ensaio"
    tela->botao_novo()->click();
  }
  EXPECT_EQ(novos, 1);
  EXPECT_FALSE(ctl->execucao().estado().ensaio_ativo);

  // The mode is changed in the data held by the controller, and the captions are then worked out
  // from it, so the two steps have to come in this order.
  ctl->execucao().dados_ensaio().modo_ensaio = "avancado";
  ctl->execucao().definir_legendas_relatorio_por_modo();
  EXPECT_EQ(tela->botao_relatorio_individual()->text(), QStringLiteral("LAUDO TÉCNICO"));
  EXPECT_EQ(tela->botao_relatorio_grupo()->text(), QStringLiteral("LAUDO TÉCNICO DO GRUPO"));
  tela->definir_identificacao(QStringLiteral("CP 10x20 · Amostra 12 · Construtora X"));
  EXPECT_EQ(tela->texto_identificacao(), QStringLiteral("CP 10x20 · Amostra 12 · Construtora X"));

  ctl->execucao().zerar_painel_para_novo_ensaio(true);
  EXPECT_EQ(tela->label_status()->text(), QStringLiteral("AGUARDANDO ATIVIDADE NA PRENSA"));
  ctl->execucao().definir_status_inicio_automatico("AUTO ARMADO · INICIA ACIMA DE 0.20 tf",
                                                   COR_VERDE);
  EXPECT_EQ(tela->label_status_auto()->text(),
            QStringLiteral("AUTO ARMADO · INICIA ACIMA DE 0.20 tf"));
  EXPECT_EQ(cor(tela->label_status_auto()), QColor(COR_VERDE));

  // The operator's click switches the automatic start on; a box set by the program does not.
  tela->check_inicio_automatico()->click();
  EXPECT_TRUE(ctl->inicio_automatico_ligado());
  // setChecked changes the box without a click. The controller stays switched on, so the program
  // can bring the box into line with the state without altering it.
  tela->check_inicio_automatico()->setChecked(false);
  EXPECT_TRUE(ctl->inicio_automatico_ligado());
  const QPointF p(3, 3);
  // The link reacts to the release of the left button, so this one event is enough; the point (3,
  // 3) lies inside the label, and its global position is passed along as a real event would have
  // it.
  QMouseEvent soltar(QEvent::MouseButtonRelease, p, tela->link_ajustar()->mapToGlobal(p),
                     Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tela->link_ajustar(), &soltar);
  EXPECT_EQ(ajustes, 1);
}

// What the operator typed in the form is shown as typed on the identification line.
TEST_F(Tela, IdentificacaoMostraHtmlDigitadoComoTexto) {
  DadosEnsaio d;
  d.tipo = "CP 10x20";
  // The text carries tags on purpose: read as rich text, the name would turn bold and the image
  // would be looked up.
  const QString id = QStringLiteral("CP 10x20  |  Cliente: <b>Construtora</b><img src=\"x.png\">");
  ctl->abrir_ensaio(d, id);
  auto* linha = tela->findChild<RotuloLinhas*>();
  ASSERT_NE(linha, nullptr);
  EXPECT_EQ(tela->texto_identificacao(), id);
  // Left to detect the format by itself, a QLabel would take this text for HTML, so the plain
  // format has to be set explicitly.
  EXPECT_EQ(linha->textFormat(), Qt::PlainText);
  teste::capturar(tela.get(), "tela_ensaio_identificacao_digitada");
}

TEST_F(Tela, AbrirEnsaioNumaChamadaPreparaOPainelInteiro) {
  // Switched on before abrir_ensaio, because the waiting status and the permission checked below
  // depend on it.
  ctl->alternar_inicio_automatico(true);
  tela->botao_iniciar()->click();
  // Leaves a run under way with points on its curve, so that the new test has something to clear.
  leitura(3.0);
  DadosEnsaio d;
  d.tipo = "Bloco 14";
  d.modo_ensaio = "avancado";
  d.mostrar_taxa_carregamento = false;
  ctl->abrir_ensaio(d, QStringLiteral("Bloco 14  |  Amostra: B-7"));

  EXPECT_EQ(ctl->execucao().tipo_selecionado(), "Bloco 14");
  EXPECT_EQ(ctl->execucao().estado().historico_tempo.size(), 1u);  // the old curve is gone
  EXPECT_EQ(tela->texto_identificacao(), QStringLiteral("Bloco 14  |  Amostra: B-7"));
  EXPECT_FALSE(tela->taxa_visivel());
  EXPECT_EQ(tela->botao_relatorio_individual()->text(), QStringLiteral("LAUDO TÉCNICO"));
  EXPECT_EQ(tela->label_status()->text(), QStringLiteral("AGUARDANDO ATIVIDADE NA PRENSA"));
  EXPECT_TRUE(ctl->inicio_automatico().permitido());  // a prepared test may start by itself

  // NOVO leaves the prepared panel, and the permission goes with it, so load on the press cannot
  // start a run while the operator is back at the form. No script is needed, as nothing has been
  // measured yet.
  tela->botao_novo()->click();
  EXPECT_FALSE(ctl->inicio_automatico().permitido());
}

}  // namespace
}  // namespace korva
