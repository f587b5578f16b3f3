// The dialog after a saved result: its answers, the schedule list, the documents and how it
// arranges itself on small and large screens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <stdexcept>

#include "base/geometria.h"
#include "base/paleta.h"
#include "run/dialogo_resultado_salvo.h"
#include "storage/agenda_amostras.h"
#include "storage/banco_teste.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "widgets/botao_arredondado.h"
#include "widgets/contraste.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

using Amostras = std::vector<AmostraAgendaResumo>;

// A change of arrangement travels up through the nested layouts one posted event at a time.
void assentar() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A schedule the test changes at will; `falhar` makes the reading fail.
struct Agenda {
  // Read afresh at each listing call, so a test can change it while a dialog is already open.
  Amostras amostras;
  bool falhar = false;
  // Goes up by one for each call of the dialog's sincronizar_agenda callback.
  int sincronizacoes = 0;
};

// Both callbacks hold the shared pointer itself, so a dialog sees later changes to the agenda and
// the agenda lives as long as any config that uses it.
ConfigDialogoResultado config_com(std::shared_ptr<Agenda> agenda, bool grupo = false) {
  ConfigDialogoResultado c;
  c.resumo = QStringLiteral(
      "Resultado salvo com sucesso!\n\nID do ensaio: 42\n\nPrensa: 100 tf\nTaxa média: 0.45 "
      "MPa/s\nTempo dentro da faixa: 93.5%\nDocumento: Relatório De Ensaio\nPontos da curva "
      "salvos: 180\nRastreabilidade da prensa: vinculada\nAgenda de amostras: marcada como "
      "REALIZADA");
  c.permitir_grupo = grupo;
  if (grupo) c.titulo_grupo = QStringLiteral("GERAR RELATÓRIO DO GRUPO (3)");
  // nullopt stands for a failed reading and an empty vector for a reading that found nothing; the
  // tests expect the same empty list for both.
  c.listar_amostras = [agenda]() -> std::optional<Amostras> {
    if (agenda->falhar) return std::nullopt;
    return agenda->amostras;
  };
  // Only counts. It changes no sample, so any change a test sees in the list comes from the
  // listing callback.
  c.sincronizar_agenda = [agenda] { ++agenda->sincronizacoes; };
  return c;
}

// The ids 10, 20 and 30 differ from the rows 0, 1 and 2, so code that answers with a row instead
// of an id fails.
Amostras tres_amostras() {
  return {{10, "HOJE", "CP-001", "Construtora Alfa", "Edifício Sol"},
          {20, "ATRASADO", "CP-002", "Construtora Beta", "Ponte Norte"},
          {30, "HOJE", "CP-003", "Construtora Gama", "Galpão Leste"}};
}

QStringList textos(const QListWidget* lista) {
  QStringList r;
  for (int i = 0; i < lista->count(); ++i) r << lista->item(i)->text();
  return r;
}

// The dialog is declared after the agenda and is therefore destroyed first. TEST_F takes the suite
// name from the alias below, not from the struct.
struct Fixture : ::testing::Test {
  std::shared_ptr<Agenda> agenda = std::make_shared<Agenda>();
  std::unique_ptr<DialogoResultadoSalvo> dialogo;

  // Runs once, before the first test of this suite builds a dialog; the tests declared with plain
  // TEST do not get it.
  static void SetUpTestSuite() { aplicar_estilos(); }

  // Replaces the dialog of an earlier call, so a reference returned by that call is no longer
  // valid. The default 820 x 760 gives the side-by-side arrangement.
  DialogoResultadoSalvo& abrir(bool grupo = false, QSize tamanho = {820, 760}) {
    dialogo = std::make_unique<DialogoResultadoSalvo>(nullptr, config_com(agenda, grupo));
    dialogo->resize(tamanho);
    dialogo->show();
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a reference.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialogo.get()));
    return *dialogo;
  }

  // Sized as the safe geometry sizes it on a screen whose work area is `tela`.
  void na_tela(QSize tela) {
    const GeometriaJanela g = calcular_geometria_segura(
        {0, 0, tela.width(), tela.height()}, DialogoResultadoSalvo::LARGURA_IDEAL,
        DialogoResultadoSalvo::ALTURA_IDEAL, DialogoResultadoSalvo::LARGURA_MINIMA,
        DialogoResultadoSalvo::ALTURA_MINIMA);
    // The minimum goes first: Qt never resizes a widget below its minimum, so one left from a
    // larger screen would keep the window too big for a smaller one.
    dialogo->setMinimumSize(g.largura_minima, g.altura_minima);
    dialogo->resize(g.largura, g.altura);
    assentar();
  }
};

using DialogoResultado = Fixture;

// Each gesture closes the dialog, so each case gets a newly opened one. The answer has two parts:
// a type, and a sample id that is filled only for "agenda".
TEST_F(DialogoResultado, CadaGestoDaSuaResposta) {
  agenda->amostras = tres_amostras();
  const struct {
    const char* nome;
    std::function<void(DialogoResultadoSalvo&)> gesto;
    const char* tipo;
    std::optional<long long> amostra;
  } casos[] = {
      {"×", [](auto& d) { QTest::mouseClick(d.botao_fechar(), Qt::LeftButton); }, "fechar", {}},
      {"Escape", [](auto& d) { QTest::keyClick(&d, Qt::Key_Escape); }, "fechar", {}},
      {"fechar a janela", [](auto& d) { d.close(); }, "fechar", {}},
      {"Return na lista",
       [](auto& d) {
         // The list must not swallow Return: it still gives the default answer, even though the
         // first sample is selected.
         d.lista()->setFocus();
         QTest::keyClick(d.lista(), Qt::Key_Return);
       },
       "semelhante",
       {}},
      {"Return no foco inicial",
       [](auto& d) { QTest::keyClick(d.focusWidget(), Qt::Key_Return); },
       "semelhante",
       {}},
      {"NOVO ENSAIO SEMELHANTE",
       [](auto& d) { QTest::mouseClick(d.botao_semelhante(), Qt::LeftButton); },
       "semelhante",
       {}},
      {"NOVO ENSAIO EM BRANCO",
       [](auto& d) { QTest::mouseClick(d.botao_branco(), Qt::LeftButton); },
       "branco",
       {}},
      {"espaço no botão em branco",
       [](auto& d) {
         d.botao_branco()->setFocus();
         QTest::keyClick(d.botao_branco(), Qt::Key_Space);
       },
       "branco",
       {}},
      {"Return no × focado",
       [](auto& d) {
         // Return gives "semelhante" from the list and from the initial focus, but a focused × has
         // to take the key for itself.
         d.botao_fechar()->setFocus();
         QTest::keyClick(d.botao_fechar(), Qt::Key_Return);
       },
       "fechar",
       {}},
      {"preparar a primeira",
       [](auto& d) { QTest::mouseClick(d.botao_preparar(), Qt::LeftButton); }, "agenda", 10},
      {"preparar a terceira",
       [](auto& d) {
         // Rows count from zero, so row 2 is the third sample, id 30.
         d.lista()->setCurrentRow(2);
         QTest::mouseClick(d.botao_preparar(), Qt::LeftButton);
       },
       "agenda", 30},
      {"duplo clique na segunda",
       [](auto& d) {
         // visualItemRect is in viewport coordinates, which is why both clicks are sent to the
         // viewport and not to the list.
         QListWidget* l = d.lista();
         const QPoint p = l->visualItemRect(l->item(1)).center();
         // A real double click begins with a single one, which makes the row current before the
         // second press arrives.
         QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, p);
         QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, p);
       },
       "agenda", 20},
  };
  for (const auto& c : casos) {
    auto& d = abrir();
    c.gesto(d);
    // Answering hides the dialog but does not destroy it; the fixture still owns it, so escolha()
    // can be read afterwards.
    EXPECT_FALSE(d.isVisible()) << c.nome;
    EXPECT_EQ(d.escolha().tipo, QString::fromUtf8(c.tipo)) << c.nome;
    EXPECT_EQ(d.escolha().amostra_id, c.amostra) << c.nome;
  }
}

TEST_F(DialogoResultado, FocoInicialNoPrimarioETabAlcancaCadaBotao) {
  agenda->amostras = tres_amostras();  // the prepare button takes focus only while enabled
  auto& d = abrir(true);
  EXPECT_EQ(d.focusWidget(), d.botao_semelhante());
  QList<QWidget*> visitados;
  // Twelve steps are more than the eight widgets looked for, so the walk can wrap from the last
  // one to the first and still meet those placed before the starting button.
  for (int i = 0; i < 12; ++i) {
    // The key goes to whatever holds the focus now, so each press continues from where the last
    // one landed.
    QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
    visitados << d.focusWidget();
  }
  for (QWidget* b : QList<QWidget*>{d.botao_fechar(), d.lista(), d.botao_preparar(),
                                    d.botao_atualizar(), d.botao_individual(), d.botao_grupo(),
                                    d.botao_semelhante(), d.botao_branco()})
    EXPECT_TRUE(visitados.contains(b)) << b->property("text").toString().toStdString();
  // From the close button down, in reading order.
  d.botao_fechar()->setFocus();
  QList<QWidget*> ordem;
  // Seven steps from × cover the other seven widgets exactly, so an extra stop anywhere in between
  // shifts the order and fails the comparison.
  for (int i = 0; i < 7; ++i) {
    QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
    ordem << d.focusWidget();
  }
  EXPECT_EQ(ordem, (QList<QWidget*>{d.lista(), d.botao_preparar(), d.botao_atualizar(),
                                    d.botao_individual(), d.botao_grupo(), d.botao_semelhante(),
                                    d.botao_branco()}));
}

TEST_F(DialogoResultado, ListaMostraSoHojeEAtrasadasComSubstitutos) {
  // Six samples give three rows: "hoje" and "Atrasado" match regardless of case, an empty status
  // counts as HOJE, and a field of blanks counts as missing. PENDENTE, REALIZADO and CANCELADO are
  // left out.
  agenda->amostras = {{1, "hoje", "", "", ""},
                      {2, "PENDENTE", "CP-9", "Cliente X", "Obra Y"},
                      {3, "Atrasado", "  ", "Cliente Z", "  "},
                      {4, "REALIZADO", "CP-8", "Cliente X", "Obra Y"},
                      {5, "", "CP-7", "Cliente W", "Obra V"},
                      {6, "CANCELADO", "CP-6", "Cliente X", "Obra Y"}};
  auto& d = abrir();
  EXPECT_EQ(textos(d.lista()),
            (QStringList{"HOJE  ·  SEM NÚMERO  ·  Cliente não informado  ·  Obra não informada",
                         "ATRASADO  ·  SEM NÚMERO  ·  Cliente Z  ·  Obra não informada",
                         "HOJE  ·  CP-7  ·  Cliente W  ·  Obra V"}));
  // The first row is selected without any click, so the prepare button is ready as soon as the
  // dialog opens.
  EXPECT_EQ(d.amostra_selecionada(), 1);
  EXPECT_TRUE(d.botao_preparar()->isEnabled());
}

TEST_F(DialogoResultado, SemAmostrasOuComFalhaAListaFicaVaziaEPrepararDesabilitado) {
  // The message is itself a list item, so an empty schedule still has one row, but that row
  // carries no sample.
  const QStringList vazia{"Nenhum ensaio de hoje ou atrasado aguardando execução."};
  const struct {
    const char* nome;
    std::function<void(Agenda&)> preparar;
  } casos[] = {
      {"nenhuma", [](Agenda& a) { a.amostras.clear(); }},
      {"só pendentes",
       [](Agenda& a) {
         a.amostras = {{7, "PENDENTE", "CP-1", "C", "O"}};
       }},
      {"leitura falhou", [](Agenda& a) { a.falhar = true; }},
  };
  for (const auto& c : casos) {
    *agenda = {};
    // The agenda was reset just above, so a failure flag or samples from one case do not reach the
    // next.
    c.preparar(*agenda);
    auto& d = abrir();
    EXPECT_EQ(textos(d.lista()), vazia) << c.nome;
    EXPECT_FALSE(d.botao_preparar()->isEnabled()) << c.nome;
    EXPECT_EQ(d.amostra_selecionada(), std::nullopt) << c.nome;
    // Neither a double click on the message row nor the button answer anything.
    const QPoint p = d.lista()->visualItemRect(d.lista()->item(0)).center();
    QTest::mouseDClick(d.lista()->viewport(), Qt::LeftButton, {}, p);
    // Called directly because Qt delivers no mouse events to a disabled widget; a click would
    // prove nothing about the button's own handler.
    d.botao_preparar()->invoke();
    EXPECT_TRUE(d.isVisible()) << c.nome;
  }
  // A listing that throws is an empty list as well.
  auto config = config_com(agenda);
  config.listar_amostras = []() -> std::optional<Amostras> {
    throw std::runtime_error("banco bloqueado");
  };
  // Never shown: the constructor already fills the list, so an exception from the callback has to
  // be caught during construction.
  DialogoResultadoSalvo d(nullptr, config);
  EXPECT_EQ(textos(d.lista()), vazia);
}

TEST_F(DialogoResultado, SelecaoSobreviveAAtualizacao) {
  agenda->amostras = tres_amostras();
  auto& d = abrir();
  d.lista()->setCurrentRow(2);
  ASSERT_EQ(d.amostra_selecionada(), 30);

  // A new sample arrives before it: the same sample stays selected, now one row lower.
  agenda->amostras.insert(agenda->amostras.begin(), {5, "ATRASADO", "CP-000", "Nova", "Obra"});
  // Called directly, so the checks below need not wait for the timer.
  d.atualizar_lista();
  EXPECT_EQ(d.lista()->count(), 4);
  EXPECT_EQ(d.amostra_selecionada(), 30);
  EXPECT_EQ(d.lista()->currentRow(), 3);

  // It was executed elsewhere: the first row is selected.
  agenda->amostras.pop_back();
  // Without id 30 the agenda holds 5, 10 and 20, so the fallback to the first row gives 5.
  d.atualizar_lista();
  EXPECT_EQ(d.amostra_selecionada(), 5);

  // All gone, then back: the message row, then the first sample selected again.
  agenda->amostras.clear();
  d.atualizar_lista();
  EXPECT_FALSE(d.botao_preparar()->isEnabled());
  agenda->amostras = tres_amostras();
  d.atualizar_lista();
  // Sample 5, the last one selected, is not in the restored agenda, so the selection goes to the
  // first row, id 10.
  EXPECT_EQ(d.amostra_selecionada(), 10);
  EXPECT_TRUE(d.botao_preparar()->isEnabled());
}

TEST_F(DialogoResultado, ListaAcompanhaAAgendaSozinhaEAposAtualizar) {
  agenda->amostras = tres_amostras();
  auto& d = abrir();
  EXPECT_EQ(d.temporizador_atualizacao()->interval(), 1200);
  // Nothing tells the dialog about this sample. config_com sets no marca_agenda, so the periodic
  // refresh has to find it by listing again.
  agenda->amostras.push_back({40, "HOJE", "CP-004", "Delta", "Obra D"});
  // Five seconds allow for about four rounds of the 1200 ms timer, which leaves slack on a slow
  // machine.
  QTRY_COMPARE_WITH_TIMEOUT(d.lista()->count(), 4, 5000);

  QTest::mouseClick(d.botao_atualizar(), Qt::LeftButton);
  EXPECT_EQ(agenda->sincronizacoes, 1);
  // Keeps only the first sample, so the count falls from four to one once the dialog lists again.
  agenda->amostras.resize(1);
  QTRY_COMPARE_WITH_TIMEOUT(d.lista()->count(), 1, 5000);
  EXPECT_TRUE(d.isVisible());
}

// Over the real schedule store: the periodic refresh reads the list only when the schedule moved
// (a sample written by this program or by another one, or a new day that makes a sample due), so
// an open dialog over a large schedule costs the UI thread a check, not a listing.
TEST(DialogoResultadoAgenda, AtualizacaoSoLeQuandoAAgendaMuda) {
  // Declared first and so destroyed last, after the dialog and the clock that work on it.
  teste::BancoTemporario banco;
  QDate hoje = QDate::currentDate();
  // The clock reads `hoje` by reference, so changing that variable later moves the store to
  // another day. Noon keeps it well away from the change of date.
  agenda_amostras::definir_relogio([&] { return QDateTime(hoje, QTime(12, 0)); });
  // The installed clock refers to a local variable. This guard is declared after `hoje`, so it
  // removes the clock before the variable goes, even when an ASSERT leaves the test early.
  struct Restaurar {
    ~Restaurar() { agenda_amostras::definir_relogio({}); }
  } restaurar;
  // Dates go in as dd/MM/yyyy through the store's own function, while the direct INSERT further
  // down writes ISO dates. The moulding date is set 28 days before the due date.
  const auto programar = [](const char* numero, const QDate& prevista) {
    agenda_amostras::EntradaAmostra e;
    e.tipo_amostra = QStringLiteral("CP 10x20");
    e.numero_amostra = QString::fromLatin1(numero);
    e.data_moldagem = prevista.addDays(-28).toString("dd/MM/yyyy");
    e.data_prevista = prevista.toString("dd/MM/yyyy");
    return agenda_amostras::salvar_amostra(e);
  };
  programar("HOJE-1", hoje);
  programar("AMANHA-1", hoje.addDays(1));

  // Counts the full listings; the test is about how rarely this number grows.
  int leituras = 0;
  ConfigDialogoResultado c;
  c.listar_amostras = [&] {
    ++leituras;
    return ler_amostras_agenda();
  };
  // The dialog compares this mark with the one it last saw and lists again only when they differ.
  c.marca_agenda = agenda_amostras::marca_agenda;
  DialogoResultadoSalvo d(nullptr, c);
  EXPECT_EQ(leituras, 1);
  // Keeps the first two fields of each row: "HOJE  ·  HOJE-1  ·  Cliente não informado  ·  ..."
  // becomes "HOJE  ·  HOJE-1".
  const auto numeros = [&] {
    QStringList r;
    for (int i = 0; i < d.lista()->count(); ++i)
      r << d.lista()->item(i)->text().section("  ·  ", 0, 1);
    return r;
  };
  // AMANHA-1 is in the store but not yet due, so it is not listed.
  EXPECT_EQ(numeros(), QStringList{"HOJE  ·  HOJE-1"});

  for (int i = 0; i < 3; ++i) EXPECT_FALSE(d.atualizar_se_mudou());
  EXPECT_EQ(leituras, 1);
  // The timer goes through the same check.
  QTest::qWait(DialogoResultadoSalvo::INTERVALO_ATUALIZACAO_MS + 300);
  EXPECT_EQ(leituras, 1);

  // Another program schedules a sample due today.
  ASSERT_EQ(banco.executar_em_outro_programa(
                QStringLiteral("INSERT INTO amostras_programadas (tipo_amostra, numero_amostra, "
                               "data_moldagem, data_prevista, status, criado_em, atualizado_em) "
                               "VALUES ('CP 10x20', 'FORA-1', '%1', '%2', 'PENDENTE', '%2', '%2')")
                    .arg(hoje.addDays(-7).toString(Qt::ISODate), hoje.toString(Qt::ISODate))),
            "");
  EXPECT_TRUE(d.atualizar_se_mudou());
  EXPECT_EQ(numeros(), (QStringList{"HOJE  ·  HOJE-1", "HOJE  ·  FORA-1"}));
  // The previous check took over the new mark, so the same write is not reported twice.
  EXPECT_FALSE(d.atualizar_se_mudou());

  // This program cancels one (on another connection, as the marking of a save does).
  agenda_amostras::cancelar_amostra(agenda_amostras::listar_amostras().front().id);
  EXPECT_TRUE(d.atualizar_se_mudou());
  // Two rows were due before the cancellation, so one is left.
  EXPECT_EQ(numeros().size(), 1);
  EXPECT_FALSE(d.atualizar_se_mudou());

  // Midnight: nothing written, but tomorrow's sample is due now.
  hoje = hoje.addDays(1);
  // The table is unchanged since the last check, so the mark has to depend on the store's current
  // day as well as on what was written.
  EXPECT_TRUE(d.atualizar_se_mudou());
  EXPECT_TRUE(numeros().contains("HOJE  ·  AMANHA-1")) << qPrintable(numeros().join('\n'));
  // One listing for the construction, one for the outside INSERT, one for the cancellation and one
  // for the new day; the checks that returned false added none.
  EXPECT_EQ(leituras, 4);
}

TEST_F(DialogoResultado, DocumentosRodamEODialogoContinua) {
  int individual = 0, grupo = 0;
  for (const bool permitir : {false, true}) {
    auto config = config_com(agenda, permitir);
    config.gerar_individual = [&] { ++individual; };
    config.gerar_grupo = [&] { ++grupo; };
    // Built here and not through abrir() because the config gets its two document callbacks first.
    DialogoResultadoSalvo d(nullptr, config);
    d.resize(820, 760);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.botao_individual()->text(), QStringLiteral("GERAR RELATÓRIO INDIVIDUAL"));
    if (!permitir) {
      // Without a group the button is not created at all, so callers must check the pointer before
      // using it.
      EXPECT_EQ(d.botao_grupo(), nullptr);
      // Alone, the individual button spans the row.
      EXPECT_GE(d.botao_individual()->width(), d.botao_preparar()->width() * 2);
    } else {
      ASSERT_NE(d.botao_grupo(), nullptr);
      EXPECT_EQ(d.botao_grupo()->text(), QStringLiteral("GERAR RELATÓRIO DO GRUPO (3)"));
      QTest::mouseClick(d.botao_grupo(), Qt::LeftButton);
    }
    QTest::mouseClick(d.botao_individual(), Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
  }
  // The individual report runs once in each of the two passes, the group report only in the pass
  // that allows it.
  EXPECT_EQ(individual, 2);
  EXPECT_EQ(grupo, 1);
}

TEST_F(DialogoResultado, Pares_EmpilhadosAbaixoDe640LadoALadoAcima) {
  agenda->amostras = tres_amostras();
  auto& d = abrir(true);
  const auto pares = [&] {
    return std::vector<std::pair<QWidget*, QWidget*>>{{d.botao_individual(), d.botao_grupo()},
                                                      {d.botao_preparar(), d.botao_atualizar()},
                                                      {d.botao_semelhante(), d.botao_branco()}};
  };
  // 639 and 640 sit on either side of the limit. One dialog goes through all the widths, so it
  // also has to change from stacked to side by side while open.
  for (const int largura : {560, 639, 640, 820, 1000}) {
    d.resize(largura, 700);
    assentar();
    const bool compacto = largura < 640;
    EXPECT_EQ(d.compacto(), compacto) << largura;
    for (const auto& [a, b] : pares()) {
      // The buttons may have different parents, so both rectangles are mapped to the dialog before
      // they are compared.
      const QRect ra(a->mapTo(&d, QPoint()), a->size()), rb(b->mapTo(&d, QPoint()), b->size());
      if (compacto) {
        // QRect::bottom() is top + height - 1, the last row of pixels, so a button placed directly
        // under the other passes.
        EXPECT_GE(rb.top(), ra.bottom()) << largura;
        EXPECT_EQ(ra.left(), rb.left()) << largura;
        EXPECT_EQ(ra.width(), rb.width()) << largura;
      } else {
        EXPECT_EQ(ra.top(), rb.top()) << largura;
        EXPECT_GE(rb.left(), ra.right()) << largura;
        // An odd width cannot be halved: 701 pixels become 350 and 351.
        EXPECT_NEAR(ra.width(), rb.width(), 1) << largura;
      }
    }
    // The texts wrap at the scrolling area's width less 40 and less 20.
    const int w = std::max(280, d.area_rolagem()->viewport()->width());
    // With a viewport of 800 the limits are 760 and 780. As w is at least 280, w - 40 never falls
    // under 240, so the inner floor does not change the result here.
    EXPECT_EQ(d.rotulo_resumo()->maximumWidth(), std::max(240, w - 40)) << largura;
    EXPECT_EQ(d.rotulo_explicacao()->maximumWidth(), std::max(240, w - 20)) << largura;
  }
}

TEST_F(DialogoResultado, RodaRolaUmaUnidadePorEntalhe) {
  agenda->amostras = tres_amostras();
  // Wide enough for the side-by-side arrangement but low, so that the content overflows
  // vertically.
  auto& d = abrir(true, {640, 420});
  QScrollBar* barra = d.area_rolagem()->verticalScrollBar();
  // A scroll bar clamps its value to its range, so the distances below can be measured only if the
  // content overflows by several steps.
  ASSERT_GT(barra->maximum(), 3 * barra->singleStep());
  const struct {
    // A notch is 120, and a negative delta scrolls down: -360 gives three units. A part of a
    // notch, -30, still gives a whole unit, and 0 moves nothing.
    int delta, unidades;
  } casos[] = {{-120, 1}, {-360, 3}, {-30, 1}, {120, -1}, {0, 0}};
  // Over the content (the event climbs to the viewport) and over the band or footer (it climbs
  // to the dialog) alike. Only the system's own wheel events climb, so they are sent there.
  for (QWidget* alvo : std::initializer_list<QWidget*>{d.area_rolagem()->viewport(), &d}) {
    for (const auto& c : casos) {
      // Starts one step down so that the upward case has room to move.
      barra->setValue(barra->singleStep());
      const QPointF p(5, 5);
      QWheelEvent roda(p, alvo->mapToGlobal(p), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(alvo, &roda);
      // With a step s, a delta of -360 ends at 4s, 0 stays at s and 120 ends at 0.
      EXPECT_EQ(barra->value(), barra->singleStep() * (1 + c.unidades)) << c.delta;
    }
  }
}

// Every label shows its whole text and every button its whole caption, inside the dialog.
void sem_texto_cortado(DialogoResultadoSalvo& d, const char* onde) {
  // The viewport is narrower than the dialog when a vertical scroll bar shows, so text hidden
  // behind the bar is caught too.
  const int largura_visivel = d.area_rolagem()->viewport()->width();
  for (QLabel* l : d.findChildren<QLabel*>()) {
    // isVisibleTo skips labels that were hidden explicitly; one merely scrolled out of view is
    // still checked.
    if (!l->isVisibleTo(&d) || l->text().isEmpty()) continue;
    const QString nome = l->text().left(30);
    const QFontMetrics fm(l->font());
    if (l->wordWrap()) {
      // A wrapped label loses its last lines, not its right edge, when space is short, so its
      // height is compared with what the text needs at the current width.
      EXPECT_GE(l->height(), l->heightForWidth(l->width())) << onde << ": " << nome.toStdString();
    } else {
      EXPECT_GE(l->contentsRect().width(), fm.horizontalAdvance(l->text()))
          << onde << ": " << nome.toStdString();
    }
    const QPoint p = l->mapTo(&d, QPoint());
    EXPECT_LE(p.x() + l->width(), d.width()) << onde << ": " << nome.toStdString();
    if (d.area_rolagem()->isAncestorOf(l)) {
      EXPECT_LE(l->mapTo(d.area_rolagem()->viewport(), QPoint()).x() + l->width(), largura_visivel)
          << onde << ": " << nome.toStdString();
    }
  }
  for (BotaoArredondado* b : d.findChildren<BotaoArredondado*>()) {
    const QFontMetrics fm(b->font());
    // The caption needs room for the focus margin on both sides, not just for its own width.
    EXPECT_GE(b->width(), fm.horizontalAdvance(b->text()) + 2 * BotaoArredondado::MARGEM_FOCO)
        << onde << ": " << b->text().toStdString();
    EXPECT_LE(b->mapTo(&d, QPoint()).x() + b->width(), d.width())
        << onde << ": " << b->text().toStdString();
  }
}

TEST_F(DialogoResultado, CabeNasTelasSemCortarTexto) {
  agenda->amostras = tres_amostras();
  abrir(true);
  // Work area and expected window. 640 x 440 limits both sides, to 640 - 34 = 606 and 440 - 82 =
  // 358; 1366 x 768 limits only the height, to 768 - 82 = 686; 1920 x 1080 leaves the ideal 820 x
  // 760.
  const struct {
    QSize tela, janela;
  } casos[] = {{{640, 440}, {606, 358}}, {{1366, 768}, {820, 686}}, {{1920, 1080}, {820, 760}}};
  for (const auto& c : casos) {
    na_tela(c.tela);
    const std::string onde = std::to_string(c.tela.width()) + "x" + std::to_string(c.tela.height());
    EXPECT_EQ(dialogo->size(), c.janela) << onde;
    sem_texto_cortado(*dialogo, onde.c_str());
    teste::capturar(dialogo.get(), ("resultado_salvo_tela" + onde).c_str(), {c.janela});
  }
  // The summary, the agenda hint and the header at the dialog's minimum too.
  dialogo->setMinimumSize(0, 0);
  // The minimum left by the last screen was cleared just above so that it cannot hold this size
  // up. 560 is also under 640, so the stacked arrangement gets checked.
  dialogo->resize(560, 520);
  assentar();
  sem_texto_cortado(*dialogo, "560x520");
}

TEST_F(DialogoResultado, TextosLegiveisSobreOFundo) {
  // An empty agenda brings up the message row and the disabled prepare button, so both are among
  // the texts checked.
  agenda->amostras = {};
  auto& d = abrir(true, {640, 900});
  // One picture serves all the checks; fundo_em maps a widget's point to the dialog to find its
  // pixel there.
  const QImage imagem = d.grab().toImage();
  const auto fundo_em = [&](QWidget* w, QPoint p) { return imagem.pixelColor(w->mapTo(&d, p)); };
  for (QLabel* l : d.findChildren<QLabel*>()) {
    if (!l->isVisibleTo(&d) || l->text().isEmpty()) continue;
    const QColor texto = l->palette().color(QPalette::WindowText);
    // The label's corner pixel is taken as background because the text is normally drawn clear of
    // it.
    const QColor fundo = fundo_em(l, QPoint(0, 0));
    EXPECT_GE(razao_contraste(texto, fundo), CONTRASTE_MINIMO_TEXTO)
        << l->text().left(30).toStdString() << " " << texto.name().toStdString() << " sobre "
        << fundo.name().toStdString();
  }
  for (BotaoArredondado* b : d.findChildren<BotaoArredondado*>()) {
    QColor face = b->corFaceAtual();
    // A transparent face (disabled) shows what lies behind the button.
    if (face.alpha() < 255) face = compor_sobre(face, fundo_em(b, QPoint(1, b->height() / 2)));
    EXPECT_GE(razao_contraste(b->corTextoAtual(), face), CONTRASTE_MINIMO_TEXTO)
        << b->text().toStdString();
  }
  // The message row of an empty list.
  const QListWidgetItem* vazia = d.lista()->item(0);
  EXPECT_GE(
      razao_contraste(vazia->foreground().color(), fundo_em(d.lista()->viewport(), QPoint(2, 2))),
      CONTRASTE_MINIMO_TEXTO);
}

TEST(DialogoResultadoModal, AbreSobreOPaiComAGeometriaSeguraEVoltaComAEscolha) {
  // The real modal dialog, not the test binaries' default presenter.
  definir_apresentador_resultado({});
  // Puts the test presenter back even if an ASSERT ends the test early; otherwise later tests
  // would open real modal dialogs and wait for an answer.
  struct Restaurar {
    ~Restaurar() { teste::instalar_dialogos_de_teste(); }
  } restaurar;
  QWidget pai;
  pai.resize(400, 300);
  pai.show();
  // Copied out while the dialog is open, because it can no longer be reached once the modal call
  // returns.
  QSize tamanho, minimo;
  QString titulo;
  // Must be queued before the modal call: that call blocks in its own event loop, and it is this
  // loop that runs the lambda.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<DialogoResultadoSalvo*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    tamanho = d->size();
    minimo = d->minimumSize();
    titulo = d->windowTitle();
    EXPECT_EQ(d->parentWidget(), &pai);
    // This answer closes the dialog and lets the blocked call return.
    QTest::mouseClick(d->botao_branco(), Qt::LeftButton);
  });
  ConfigDialogoResultado config;
  const EscolhaResultado r = dialogo_novo_ensaio_semelhante(&pai, config);
  EXPECT_EQ(r.tipo, QStringLiteral("branco"));
  EXPECT_EQ(titulo, QStringLiteral("KDX Korva · Resultado salvo"));
  const QRect area = pai.screen()->availableGeometry();
  // QRect::right() is left + width - 1, so 1 is added to get the outer edge: 1919 becomes 1920 on
  // a screen 1920 wide. The ideal and minimum sizes are literals, so a change to the dialog's
  // constants shows up here.
  const GeometriaJanela g = calcular_geometria_segura(
      {area.left(), area.top(), area.right() + 1, area.bottom() + 1}, 820, 760, 560, 520);
  EXPECT_EQ(tamanho, QSize(g.largura, g.altura));
  EXPECT_EQ(minimo, QSize(g.largura_minima, g.altura_minima));

  // A presenter answers instead, and the real dialog comes back once it is cleared.
  int chamadas = 0;
  // The presenter gets the same parent and config as the real dialog, and its return value is
  // handed back to the caller as the answer.
  definir_apresentador_resultado([&](QWidget* p, const ConfigDialogoResultado& c) {
    ++chamadas;
    EXPECT_EQ(p, &pai);
    EXPECT_EQ(c.resumo, QStringLiteral("x"));
    return EscolhaResultado{QStringLiteral("agenda"), 7};
  });
  config.resumo = QStringLiteral("x");
  const EscolhaResultado s = dialogo_novo_ensaio_semelhante(&pai, config);
  // Cleared before the last call, which would otherwise be answered with "agenda" again and never
  // open a dialog for Escape to close.
  definir_apresentador_resultado({});
  EXPECT_EQ(chamadas, 1);
  EXPECT_EQ(s.tipo, QStringLiteral("agenda"));
  EXPECT_EQ(s.amostra_id, 7);
  QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
  EXPECT_EQ(dialogo_novo_ensaio_semelhante(&pai, config).tipo, QStringLiteral("fechar"));
}

}  // namespace
}  // namespace korva
