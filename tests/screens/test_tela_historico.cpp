// The history screen over a real test database in a temporary folder (offscreen): the filters and
// the search, the marks and their count, archiving, restoring and the permanent deletion with its
// report block and the administrative authorization, the management buttons, the detail window
// with its stored curve, and the arrangement at the widths where it changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "base/paleta.h"
#include "rules/resumo_controle_cp.h"
#include "run/grafico_ensaio.h"
#include "screens/detalhes_ensaio.h"
#include "screens/exportacao_historico.h"
#include "screens/tela_historico.h"
#include "storage/banco.h"
#include "storage/banco_teste.h"
#include "storage/controle_cp_banco.h"
#include "storage/gerenciamento_historico.h"
#include "storage/registro_relatorios.h"
#include "support/dialogos_teste.h"
#include "widgets/botao_arredondado.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

namespace gh = gerenciamento_historico;
using teste::RoteiroDialogos;

// Fixture for the tests of the history screen. Each test gets its own temporary database and a
// fresh screen whose two hooks, the access request and the CSV chooser, answer from fields of the
// fixture and record what they were asked. Tests save rows through the storage functions, make the
// screen read them, act on its widgets and compare listed ids and texts. Saving alone does not
// refresh the screen: a read must follow.
class Historico : public ::testing::Test {
 protected:
  // The hooks capture the fixture and read acesso_ and arquivo_csv_ when they are called, so a
  // test can change the answer after the screen is built. The hooks are moved into the
  // constructor, so they have to be filled in before it.
  void SetUp() override {
    GanchosHistorico g;
    g.solicitar_acesso = [this](QWidget*, const QString& titulo, const QString& descricao) {
      pedidos_acesso_.push_back({titulo, descricao});
      return acesso_;
    };
    g.escolher_arquivo_csv = [this](QWidget*, const QString& sugestao) {
      sugestoes_csv_ << sugestao;
      return arquivo_csv_;
    };
    tela_ = std::make_unique<TelaHistorico>(nullptr, std::move(g));
  }
  // The screen goes first, while the hooks' target and the database still exist; the windows a
  // test left open are closed after it.
  void TearDown() override {
    tela_.reset();
    QApplication::closeAllWindows();
  }

  // A saved test: a cylinder with every listed field filled unless `preencher` changes it.
  long long salvar(const std::function<void(RegistroEnsaio&)>& preencher = {},
                   const std::vector<PontoCurva>& pontos = {}) {
    RegistroSalvar r;
    RegistroEnsaio& e = r.ensaio;
    e.tipo_amostra = "CP 10x20";
    e.numero_amostra = "CP1";
    e.cliente = "Construtora Alfa";
    e.obra = "Torre Sul";
    e.lote_traco = "L1";
    e.numero_nf = "NF 77";
    e.data_ensaio = "01/03/2026";
    e.capacidade_prensa_tf = 100.0;
    e.resistencia_mpa = 25.37;
    e.percentual_tempo_faixa = 93.5;
    // Runs after the defaults, so a test states only the fields it cares about and can also empty
    // one of them. An omitted callback is an empty std::function, which tests false and is not
    // called.
    if (preencher) preencher(e);
    // The id returned is the handle the tests use from here on, since row numbers shift with
    // filters and with each new test.
    return banco::salvar_ensaio(r, pontos);
  }

  // Ids in the order of the model's rows, so comparing with a vector checks the order as well as
  // the content. The screen lists the newest test first: saving alfa and then gama gives {gama,
  // alfa}.
  std::vector<long long> listados() const {
    std::vector<long long> ids;
    for (int r = 0; r < tela_->modelo()->rowCount(); ++r)
      ids.push_back(tela_->modelo()->id_da_linha(r));
    return ids;
  }

  void buscar(const QString& texto) {
    tela_->busca()->setText(texto);
    // setText() produces no key event, so a release is sent to the field as after real typing. The
    // "a" it carries does not get into the text, because QLineEdit inserts characters on the press
    // and not on the release.
    QKeyEvent solta(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(tela_->busca(), &solta);
  }

  // Selects by id among the rows listed now; a test hidden by the filters fails here. The ASSERT
  // leaves only this helper, so the calling test goes on with whatever selection there was.
  void selecionar(long long id) {
    const int linha = tela_->modelo()->linha_do_id(id);
    ASSERT_GE(linha, 0) << "ensaio " << id << " não listado";
    tela_->tabela()->selectRow(linha);
  }

  // Clicks a cell of the listed test's row.
  void clicar(long long id, int coluna) {
    const int linha = tela_->modelo()->linha_do_id(id);
    ASSERT_GE(linha, 0);
    QTableView* t = tela_->tabela();
    // visualRect() answers in viewport coordinates and the click is sent to the viewport, so the
    // cell has to be scrolled into view first or its centre could lie outside.
    t->scrollTo(tela_->modelo()->index(linha, coluna));
    const QRect r = t->visualRect(tela_->modelo()->index(linha, coluna));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  }

  // Sized before it is shown, then one pass of events so that the layouts take the new size before
  // anything is measured or clicked. Calling it again on a visible screen just resizes it.
  void mostrar(QSize tamanho = {1366, 768}) {
    tela_->resize(tamanho);
    tela_->show();
    QCoreApplication::processEvents();
  }

  // Declared before tela_, so it is built first and destroyed last: the screen does not outlive
  // its database.
  teste::BancoTemporario banco_;
  std::unique_ptr<TelaHistorico> tela_;
  // The answer of the access hook: true grants the authorization, false refuses it.
  bool acesso_ = true;
  // Title and description of each access request, in order of arrival. An empty list shows that
  // the screen stopped before asking.
  std::vector<std::pair<QString, QString>> pedidos_acesso_;
  QString arquivo_csv_;  // what the CSV chooser answers (empty: cancelled)
  // The file names the screen proposed to the chooser, one for each time it was opened.
  QStringList sugestoes_csv_;
};

// Three tests, one of them archived, go through a table of filter and search combinations. Each
// case sets status, type and search text anew, so nothing carries over from the case before, and
// the count line has to agree with the number of rows.
TEST_F(Historico, FiltrosEBuscaSobreAsLinhasLidas) {
  const long long alfa = salvar();
  const long long beta = salvar([](RegistroEnsaio& e) {
    e.tipo_amostra = "Bloco 14";
    e.numero_amostra = "B2";
    e.cliente = "Beta Engenharia";
    e.obra = "";
    e.numero_nf = "";
  });
  // The batch is spaces only, which has to read "-" like an empty field. That is why the search
  // for "-" finds gama; beta is found through its empty work.
  const long long gama = salvar([](RegistroEnsaio& e) {
    e.tipo_amostra = "Piso intertravado";
    e.numero_amostra = "P3";
    e.cliente = "Gama";
    e.lote_traco = "   ";
    e.numero_nf = "";
  });
  // Archived through storage, behind the screen's back, so the read that follows is what brings
  // the new status in.
  gh::arquivar_ensaio(beta);
  tela_->recarregar();

  struct Caso {
    QString status, tipo, busca;
    std::vector<long long> esperado;
  };
  const std::vector<Caso> casos{
      {"Ativos", "Todos", "", {gama, alfa}},
      {"Arquivados", "Todos", "", {beta}},
      {"Todos", "Todos", "", {gama, beta, alfa}},
      {"Todos", "CP 10x20", "", {alfa}},
      {"Ativos", "Bloco 14", "", {}},
      {"Todos", "Todos", "arquivado", {beta}},
      {"Ativos", "Todos", "arquivado", {}},
      {"Todos", "Todos", "-", {gama, beta}},  // blank fields read "-"
      {"Todos", "Todos", "  ALFA ", {alfa}},
      {"Todos", "Todos", "nf 77", {alfa}},  // searched though not shown
      {"Todos", "Todos", "25,37", {}},      // shown though not searched
      {"Todos", "Todos", "p3", {gama}},
  };
  for (const Caso& c : casos) {
    tela_->combo_status()->setCurrentText(c.status);
    tela_->combo_tipo()->setCurrentText(c.tipo);
    // Comes last, so the list compared below has gone through all three criteria.
    buscar(c.busca);
    EXPECT_EQ(listados(), c.esperado) << c.status.toStdString() << " / " << c.tipo.toStdString()
                                      << " / '" << c.busca.toStdString() << "'";
    EXPECT_EQ(tela_->contagem()->text(),
              QStringLiteral("%1 ensaio(s) encontrado(s)  |  0 marcado(s) para laudo personalizado")
                  .arg(c.esperado.size()));
  }

  tela_->limpar_filtros_historico();
  EXPECT_EQ(tela_->busca()->text(), "");
  EXPECT_EQ(tela_->combo_tipo()->currentText(), "Todos");
  EXPECT_EQ(tela_->combo_status()->currentText(), "Ativos");
  EXPECT_EQ(listados(), (std::vector<long long>{gama, alfa}));

  // The row's texts, and the archived row in the secondary colour.
  const ModeloHistorico* m = tela_->modelo();
  // Row 1 is alfa, because gama is newer and takes row 0. The values also fix the display format:
  // 25.37 reads "25,37" and 93.5 reads "93,5 %", with a decimal comma.
  QStringList textos;
  for (int c = 0; c < NUMERO_COLUNAS_HISTORICO; ++c) textos << m->texto(1, c);
  EXPECT_EQ(textos,
            (QStringList{"☐", QString::number(alfa), "ATIVO", "CP1", "CP 10x20", "Construtora Alfa",
                         "Torre Sul", "L1", "01/03/2026", "100 tf", "25,37", "93,5 %"}));
  EXPECT_EQ(m->texto(0, COLUNA_LOTE), "-");
  // An active row gives no colour of its own, so the view falls back on its palette; only the
  // archived row checked below returns a brush.
  EXPECT_FALSE(m->data(m->index(1, COLUNA_ID), Qt::ForegroundRole).isValid());
  tela_->combo_status()->setCurrentText("Arquivados");
  EXPECT_EQ(m->texto(0, COLUNA_STATUS), "ARQUIVADO");
  EXPECT_EQ(m->data(m->index(0, COLUNA_ID), Qt::ForegroundRole).value<QBrush>().color(),
            QColor(COR_TEXTO_SECUNDARIO));
  EXPECT_EQ(m->headerData(COLUNA_LOTE, Qt::Horizontal).toString(), "Lote / Traço");
}

// Rows come from the file's bytes: texts with accents, blanks of other scripts at their ends
// and repeated values show and search exactly as the program's own trimming and lower-casing.
TEST_F(Historico, TextosAcentuadosETrimDeOutrosEspacos) {
  // The work has a no-break space before it and an em space after it, and the batch mixes spaces
  // with a tab. Both kinds must be trimmed, the first leaving "Água Fria" and the second leaving
  // nothing, which shows as "-".
  const long long a = salvar([](RegistroEnsaio& e) {
    e.cliente = QStringLiteral("ÉPSILON Construções");
    e.obra = QStringLiteral("\u00A0Água Fria\u2003");
    e.lote_traco = QStringLiteral(" \t ");
  });
  // Shares the client text with the first test, so that a repeated value is shown and found in
  // both rows. Being newer, this test is row 0 and the first one is row 1.
  const long long b = salvar([](RegistroEnsaio& e) {
    e.cliente = QStringLiteral("ÉPSILON Construções");
    e.obra = QStringLiteral("Obra Ünica ");
    e.numero_amostra = QStringLiteral("  ");
  });
  tela_->combo_status()->setCurrentText("Todos");
  tela_->recarregar();
  const ModeloHistorico* m = tela_->modelo();
  ASSERT_EQ(m->rowCount(), 2);
  EXPECT_EQ(m->texto(1, COLUNA_CLIENTE), QStringLiteral("ÉPSILON Construções"));
  EXPECT_EQ(m->texto(1, COLUNA_OBRA), QStringLiteral("Água Fria"));
  EXPECT_EQ(m->texto(1, COLUNA_LOTE), "-");
  EXPECT_EQ(m->texto(0, COLUNA_OBRA), QStringLiteral("Obra Ünica"));
  EXPECT_EQ(m->texto(0, COLUNA_AMOSTRA), "-");
  // The search ignores case for accented letters too: "épsilon" finds "ÉPSILON" and "ÁGUA" finds
  // "Água". The accent itself still counts.
  const struct {
    QString busca;
    std::vector<long long> esperado;
  } casos[] = {
      {QStringLiteral("épsilon construções"), {b, a}},
      {QStringLiteral("ÁGUA FRIA"), {a}},
      {QStringLiteral("ünica"), {b}},
      {QStringLiteral("agua"), {}},  // accents are not folded away
  };
  for (const auto& c : casos) {
    buscar(c.busca);
    EXPECT_EQ(listados(), c.esperado) << c.busca.toStdString();
  }
}

TEST_F(Historico, FiltrosNaoRelemOBancoEAtualizarRele) {
  salvar();
  tela_->recarregar();
  ASSERT_EQ(listados().size(), 1u);
  const long long novo = salvar([](RegistroEnsaio& e) { e.numero_amostra = "CP2"; });
  tela_->combo_status()->setCurrentText("Todos");
  EXPECT_EQ(listados().size(), 1u);
  tela_->botao("ATUALIZAR")->invoke();
  // The button starts its read in the background, so the list is looked at only after waiting.
  // Calls to recarregar() in these tests need no such wait.
  tela_->esperar_carga();
  EXPECT_EQ(listados().front(), novo);
}

// Opening the screen again reads the file only when it changed since the last read: a test
// written by another program shows, and an unchanged file is not read again.
TEST_F(Historico, AbrirDeNovoSoReleQuandoOArquivoMudou) {
  gh::criar_tabela();  // as any earlier read leaves the file
  const long long primeiro = salvar();
  EXPECT_TRUE(tela_->recarregar_se_mudou());
  tela_->esperar_carga();
  EXPECT_EQ(listados(), std::vector<long long>{primeiro});
  // Nothing was written since the read above ended, so the answer is false and no read is started.
  EXPECT_FALSE(tela_->recarregar_se_mudou());

  ASSERT_EQ(banco_.executar_em_outro_programa(
                "INSERT INTO ensaios (tipo_amostra, numero_amostra, cliente) "
                "VALUES ('CP 10x20', 'DE-FORA', 'Outro programa')"),
            "");
  // Read on the worker: the rows arrive by themselves while the event loop runs.
  EXPECT_TRUE(tela_->recarregar_se_mudou());
  EXPECT_TRUE(tela_->carregando());
  // While the read is under way the count line holds this notice; the number of tests returns to
  // it when the rows arrive.
  EXPECT_EQ(tela_->contagem()->text(), "Carregando os ensaios...");
  QTRY_VERIFY_WITH_TIMEOUT(!tela_->carregando(), 10000);
  ASSERT_EQ(listados().size(), 2u);
  EXPECT_EQ(tela_->modelo()->texto(0, COLUNA_AMOSTRA), "DE-FORA");
  EXPECT_EQ(tela_->contagem()->text(),
            "2 ensaio(s) encontrado(s)  |  0 marcado(s) para laudo personalizado");
  EXPECT_FALSE(tela_->recarregar_se_mudou());

  // A save of this program (another connection) counts the same; a read started over one under
  // way replaces it.
  salvar([](RegistroEnsaio& e) { e.numero_amostra = "CP3"; });
  EXPECT_TRUE(tela_->recarregar_se_mudou());
  tela_->carregar_historico();
  tela_->esperar_carga();
  EXPECT_EQ(listados().size(), 3u);
  QCoreApplication::processEvents();  // the replaced read's call, if it came, changes nothing
  EXPECT_EQ(listados().size(), 3u);
  EXPECT_FALSE(tela_->carregando());

  // The screen's own change reloads it at once; opening it again then reads nothing.
  selecionar(primeiro);
  RoteiroDialogos roteiro({1, 0});  // "Sim", then the note's "OK"
  tela_->botao_arquivar()->invoke();
  tela_->esperar_carga();
  ASSERT_TRUE(gh::esta_arquivado(primeiro));
  // Archiving wrote to the file, but the reload that followed it already took that state in, so
  // the screen does not count its own change as news.
  EXPECT_FALSE(tela_->recarregar_se_mudou());

  // A read that failed is tried again at the next opening.
  banco_.executar("ALTER TABLE ensaios RENAME TO ensaios_fora");
  {
    RoteiroDialogos falha;
    EXPECT_TRUE(tela_->recarregar_se_mudou());
    tela_->esperar_carga();
    EXPECT_EQ(falha.pedidos().size(), 1u);
    // Nothing changed in the file between the two calls, so true here comes from the failure
    // alone: a failed read is not remembered as a successful one.
    EXPECT_TRUE(tela_->recarregar_se_mudou());
    tela_->esperar_carga();
  }
  banco_.executar("ALTER TABLE ensaios_fora RENAME TO ensaios");
  // Three tests exist by now: the first one, the one from the other program and CP3. The first was
  // archived above and the status filter is still "Ativos", hence two rows.
  EXPECT_TRUE(tela_->recarregar_se_mudou());
  tela_->esperar_carga();
  EXPECT_EQ(listados().size(), 2u);  // the archived one is under "Arquivados"
}

// Marks belong to test ids and not to rows, so they outlive a search, a reload and a new row
// order. The screen is shown at the start because the marks are made with real mouse clicks on the
// table.
TEST_F(Historico, MarcacaoSobreviveAFiltrosERecargas) {
  mostrar();
  const long long a = salvar();
  const long long b = salvar([](RegistroEnsaio& e) { e.numero_amostra = "CP2"; });
  const long long c = salvar([](RegistroEnsaio& e) { e.numero_amostra = "CP3"; });
  tela_->recarregar();
  BotaoArredondado* laudo = tela_->botao_laudo_marcados();
  EXPECT_FALSE(laudo->isEnabled());

  clicar(b, COLUNA_MARCAR);
  EXPECT_EQ(tela_->ids_marcados(), (std::set<long long>{b}));
  EXPECT_EQ(tela_->modelo()->texto(tela_->modelo()->linha_do_id(b), COLUNA_MARCAR), "☑");
  // The click selected the row too.
  EXPECT_EQ(tela_->tabela()->selectionModel()->selectedRows().value(0).row(),
            tela_->modelo()->linha_do_id(b));
  EXPECT_EQ(laudo->text(), "LAUDO DOS MARCADOS (1)");
  EXPECT_TRUE(laudo->isEnabled());

  // Another column only selects.
  clicar(a, COLUNA_CLIENTE);
  EXPECT_EQ(tela_->ids_marcados().size(), 1u);
  EXPECT_EQ(tela_->modelo()->linha_do_id(a),
            tela_->tabela()->selectionModel()->selectedRows().value(0).row());

  clicar(c, COLUNA_MARCAR);
  // The search leaves only c in the list while b keeps its mark out of sight, so the count line
  // reads 1 found and 2 marked.
  buscar("CP3");
  EXPECT_EQ(listados(), (std::vector<long long>{c}));
  EXPECT_EQ(tela_->contagem()->text(),
            "1 ensaio(s) encontrado(s)  |  2 marcado(s) para laudo personalizado");
  tela_->recarregar();
  EXPECT_EQ(tela_->ids_marcados(), (std::set<long long>{b, c}));
  EXPECT_EQ(laudo->text(), "LAUDO DOS MARCADOS (2)");

  // A second click unmarks.
  clicar(c, COLUNA_MARCAR);
  EXPECT_EQ(tela_->ids_marcados(), (std::set<long long>{b}));

  tela_->limpar_filtros_historico();
  // Marks what the filters let through, which is why they are cleared first: all three tests are
  // listed and all three end up marked.
  tela_->botao("MARCAR VISÍVEIS")->invoke();
  EXPECT_EQ(tela_->ids_marcados(), (std::set<long long>{a, b, c}));
  for (int r = 0; r < 3; ++r) EXPECT_EQ(tela_->modelo()->texto(r, COLUNA_MARCAR), "☑");
  // Leaves only a in the list, so that clearing the marks is tried with b and c hidden.
  buscar("CP1");
  tela_->botao("LIMPAR MARCAÇÃO")->invoke();  // all marks, listed or not
  EXPECT_TRUE(tela_->ids_marcados().empty());
  EXPECT_EQ(laudo->text(), "LAUDO DOS MARCADOS");
  EXPECT_FALSE(laudo->isEnabled());
}

// The first column (ID) of each line after the header, as Python's csv module reads the file.
std::vector<long long> ids_no_csv(const QString& caminho) {
  // The path goes as an argument of its own, with no shell between, so spaces in it do no harm.
  // The utf-8-sig codec drops a byte order mark if the file has one; otherwise it would stick to
  // the first header cell.
  QProcess p;
  p.start("python3", {"-c",
                      "import csv, sys\n"
                      "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                      "    for l in list(csv.reader(f, delimiter=';'))[1:]: print(l[0])",
                      caminho});
  // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void. If the
  // process does not finish within 30 seconds the failure is recorded and the function still
  // returns what it could read.
  EXPECT_TRUE(p.waitForFinished(30000));
  std::vector<long long> ids;
  for (const QString& l :
       QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
    ids.push_back(l.toLongLong());
  return ids;
}

// The export takes the marked tests if there are any, and otherwise the filtered list. The dialogs
// come in a fixed order: the file chooser, the question about the curves, then the result or the
// error.
TEST_F(Historico, ExportarCsvDosMarcadosOuDaListaFiltrada) {
  QTemporaryDir saida;
  // The first test has no curve points and the other two have one each, so that the number of
  // curve files can differ from the number of exported tests.
  const long long a = salvar();
  const long long b = salvar([](RegistroEnsaio& e) { e.numero_amostra = "CP2"; }, {{0.0, 1.0}});
  const long long c = salvar([](RegistroEnsaio& e) { e.cliente = "Outra"; }, {{0.0, 2.0}});
  tela_->recarregar();
  BotaoArredondado* exportar = tela_->botao("EXPORTAR CSV");
  ASSERT_NE(exportar, nullptr);

  // The chooser cancelled: nothing asked, nothing written.
  {
    RoteiroDialogos roteiro;
    exportar->invoke();
    EXPECT_EQ(sugestoes_csv_.size(), 1);
    EXPECT_TRUE(sugestoes_csv_[0].endsWith(".csv"));
    EXPECT_TRUE(roteiro.pedidos().empty());
  }
  // No marks: the filtered list, in its order, without curves (the question's default).
  buscar("Construtora Alfa");
  // Given without an extension: the screen has to add ".csv" itself, as the file read below shows.
  // The curve folder would take the same base name, "lista_curvas".
  arquivo_csv_ = saida.filePath("lista");
  {
    RoteiroDialogos roteiro;
    exportar->invoke();
    ASSERT_EQ(roteiro.pedidos().size(), 2u);
    EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Pergunta);
    EXPECT_EQ(roteiro.pedidos()[1].texto.left(30), "2 ensaio(s) exportado(s) para:");
  }
  EXPECT_EQ(ids_no_csv(saida.filePath("lista.csv")), listados());
  // The test c has another client and falls out of the search, so this also shows that the file
  // did not simply receive all the tests.
  EXPECT_EQ(listados(), (std::vector<long long>{b, a}));
  EXPECT_FALSE(QDir(saida.filePath("lista_curvas")).exists());

  // Marks win over the filter, with a curve file for each marked test that has points.
  tela_->alternar_marcacao_historico(tela_->modelo()->linha_do_id(b));
  // linha_do_id() finds only listed rows, and c is hidden by the search on the client; the filters
  // have to be cleared before c can be marked.
  tela_->limpar_filtros_historico();
  tela_->alternar_marcacao_historico(tela_->modelo()->linha_do_id(c));
  tela_->alternar_marcacao_historico(tela_->modelo()->linha_do_id(a));
  arquivo_csv_ = saida.filePath("marcados.csv");
  {
    // The scripted 1 answers yes to the question about the curves. Three tests are marked but a
    // has no points, so two files are expected.
    RoteiroDialogos roteiro({1});
    exportar->invoke();
    ASSERT_EQ(roteiro.pedidos().size(), 2u);
    EXPECT_TRUE(roteiro.pedidos()[1].texto.contains("2 curva(s) em:"));
  }
  // The marks were made in the order b, c, a, yet the file follows the list's order, newest first.
  EXPECT_EQ(ids_no_csv(arquivo_csv_), (std::vector<long long>{c, b, a}));
  EXPECT_EQ(QDir(saida.filePath("marcados_curvas")).entryList(QDir::Files).size(), 2);

  // A folder that cannot be written: the error, and no file.
  arquivo_csv_ = saida.filePath("nao/existe.csv");
  {
    RoteiroDialogos roteiro;
    exportar->invoke();
    // The question about the curves comes before the writing, so the error is the second dialog
    // and not the first.
    ASSERT_EQ(roteiro.pedidos().size(), 2u);
    EXPECT_EQ(roteiro.pedidos()[1].titulo, "Erro ao exportar CSV");
    EXPECT_EQ(roteiro.pedidos()[1].tipo, TipoDialogo::Erro);
  }
  EXPECT_FALSE(QFile::exists(arquivo_csv_));
}

// A long list shows its progress; cancelling it leaves no file and says nothing more.
TEST_F(Historico, ExportarCsvLongoMostraProgressoECancela) {
  // The loop includes the limit itself and so saves one test more than LIMITE_PROGRESSO_CSV, the
  // smallest count above the limit.
  for (std::size_t i = 0; i <= LIMITE_PROGRESSO_CSV; ++i) banco_.inserir_ensaio();
  tela_->recarregar();
  mostrar();
  QTemporaryDir saida;
  arquivo_csv_ = saida.filePath("longo.csv");
  bool viu_progresso = false;
  // Queued before the export starts, so it runs when the export first lets events through. If no
  // progress dialog existed at that moment, viu_progresso would stay false and the test would
  // fail.
  QTimer::singleShot(0, [&] {
    for (QProgressDialog* p : tela_->findChildren<QProgressDialog*>()) {
      // The maximum has to be the number of tests exported, so the bar counts tests and not bytes
      // or steps of another kind.
      viu_progresso = p->maximum() == int(LIMITE_PROGRESSO_CSV) + 1;
      p->cancel();
    }
  });
  RoteiroDialogos roteiro;
  tela_->botao("EXPORTAR CSV")->invoke();
  EXPECT_TRUE(viu_progresso);
  ASSERT_EQ(roteiro.pedidos().size(), 1u);  // only the question about the curves
  EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Pergunta);
  EXPECT_FALSE(QFile::exists(arquivo_csv_));
  // The dialog has to be destroyed and not merely hidden, or each long export would leave another
  // child on the screen.
  EXPECT_TRUE(tela_->findChildren<QProgressDialog*>().isEmpty());
}

// Cancelling the curves of a long list keeps the whole files already written, none half-written,
// and the final message says how many there are.
TEST_F(Historico, ExportarCurvasLongoCancelaEntreArquivos) {
  // Each test gets two points, so the export has one curve file to write for each test and the
  // curve stage is as long as the list.
  for (std::size_t i = 0; i <= LIMITE_PROGRESSO_CSV; ++i) salvar({}, {{0.0, 1.0}, {1.0, 2.0}});
  tela_->recarregar();
  mostrar();
  QTemporaryDir saida;
  arquivo_csv_ = saida.filePath("longo.csv");
  QTimer vigia;
  // A zero interval makes the timer fire whenever the export lets events through. The label tells
  // the curve stage from the CSV stage before it, and waiting for the value 20 lets some files be
  // finished before the cancel.
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    for (QProgressDialog* p : tela_->findChildren<QProgressDialog*>())
      if (p->labelText().contains("curvas") && p->value() >= 20) p->cancel();
  });
  vigia.start(0);
  RoteiroDialogos roteiro({1});
  tela_->botao("EXPORTAR CSV")->invoke();
  // Stopped as soon as the export returns, so that the watcher does not act on the checks that
  // follow.
  vigia.stop();
  ASSERT_EQ(roteiro.pedidos().size(), 2u);
  EXPECT_EQ(ids_no_csv(arquivo_csv_).size(), LIMITE_PROGRESSO_CSV + 1);
  const QDir pasta(saida.filePath("longo_curvas"));
  // Hidden files are listed too, so a temporary file left with a leading dot would be seen and
  // would fail the check of the ".csv" ending.
  const QStringList arquivos = pasta.entryList(QDir::Files | QDir::Hidden);
  // How many files are ready when the cancel arrives depends on when events are processed, so only
  // the bounds are fixed: more than none and fewer than all. The message must then give exactly
  // the number found on disk.
  EXPECT_GT(arquivos.size(), 0);
  EXPECT_LT(arquivos.size(), int(LIMITE_PROGRESSO_CSV) + 1);
  for (const QString& a : arquivos) EXPECT_TRUE(a.endsWith(".csv")) << a.toStdString();
  EXPECT_TRUE(roteiro.pedidos()[1].texto.contains(
      QStringLiteral("cancelada: %1 curva(s) gravada(s)").arg(arquivos.size())))
      << roteiro.pedidos()[1].texto.toStdString();
  EXPECT_TRUE(tela_->findChildren<QProgressDialog*>().isEmpty());
}

// One test goes from active to archived and back, with the state of the three management buttons
// checked at each stage. Archiving asks for confirmation first; restoring acts at once and only
// reports the result.
TEST_F(Historico, ArquivarERestaurar) {
  const long long id = salvar([](RegistroEnsaio& e) { e.numero_amostra = "  CP9 "; });
  tela_->recarregar();
  // Marked on purpose, so that archiving can be seen to remove the mark as well as the row.
  tela_->alternar_marcacao_historico(0);

  // No selection: all three disabled.
  EXPECT_FALSE(tela_->botao_arquivar()->isEnabled());
  EXPECT_FALSE(tela_->botao_restaurar()->isEnabled());
  EXPECT_FALSE(tela_->botao_excluir()->isEnabled());
  selecionar(id);
  EXPECT_TRUE(tela_->botao_arquivar()->isEnabled());
  EXPECT_FALSE(tela_->botao_restaurar()->isEnabled());
  EXPECT_TRUE(tela_->botao_excluir()->isEnabled());

  {
    // After a refusal there is no second dialog and the test stays active. The question shows the
    // number as "CP9" although it was saved with spaces around it.
    RoteiroDialogos roteiro({0});  // "Não"
    tela_->botao_arquivar()->invoke();
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, "Arquivar ensaio");
    EXPECT_EQ(roteiro.pedidos()[0].texto,
              QStringLiteral("Arquivar o ensaio ID %1 — CP9?\n\n"
                             "O ensaio NÃO será apagado. Curva, resultados, rastreabilidade e "
                             "laudos permanecem preservados.\n\n"
                             "Ensaios arquivados deixam de aparecer na visão padrão e não "
                             "participam de novos laudos automáticos de grupo.")
                  .arg(id));
    EXPECT_FALSE(gh::esta_arquivado(id));
  }
  {
    RoteiroDialogos roteiro({1});
    tela_->botao_arquivar()->invoke();
    tela_->esperar_carga();
    EXPECT_EQ(roteiro.titulos(), (QStringList{"Arquivar ensaio", "Arquivar ensaio"}));
    EXPECT_EQ(roteiro.pedidos().back().texto, "Ensaio arquivado com sucesso.");
    EXPECT_TRUE(gh::esta_arquivado(id));
    EXPECT_TRUE(tela_->ids_marcados().empty());
    EXPECT_TRUE(listados().empty());
    // The reload took the row away and the selection with it, so there is nothing left to act on
    // and the button is disabled again.
    EXPECT_FALSE(tela_->botao_arquivar()->isEnabled());
  }

  tela_->combo_status()->setCurrentText("Arquivados");
  selecionar(id);
  EXPECT_FALSE(tela_->botao_arquivar()->isEnabled());
  EXPECT_TRUE(tela_->botao_restaurar()->isEnabled());
  EXPECT_TRUE(tela_->botao_excluir()->isEnabled());
  {
    RoteiroDialogos roteiro;
    // The button is disabled for an archived test, so the method is called directly: it checks the
    // state itself and answers with a note instead of archiving twice.
    tela_->arquivar_ensaio_historico();
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].texto, "Este ensaio já está arquivado.");
  }
  {
    RoteiroDialogos roteiro;
    tela_->botao_restaurar()->invoke();
    tela_->esperar_carga();
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, "Restaurar ensaio");
    EXPECT_EQ(roteiro.pedidos()[0].texto, "Ensaio restaurado para o histórico ativo.");
    EXPECT_FALSE(gh::esta_arquivado(id));
    EXPECT_TRUE(tela_->ids_marcados().empty());  // restoring marks nothing
  }
  tela_->combo_status()->setCurrentText("Ativos");
  selecionar(id);
  {
    RoteiroDialogos roteiro;
    tela_->restaurar_ensaio_historico();
    EXPECT_EQ(roteiro.pedidos().at(0).texto, "Este ensaio já está ativo.");
  }
  {
    // With no row selected, opening a test gives one note and no window.
    tela_->tabela()->clearSelection();
    RoteiroDialogos roteiro;
    tela_->botao("VER ENSAIO")->invoke();
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, "Histórico");
    EXPECT_EQ(roteiro.pedidos()[0].texto, "Selecione um ensaio na tabela.");
  }
}

// A test used in reports cannot be deleted. The block comes before the confirmation and before the
// password: one dialog appears and no access request is recorded.
TEST_F(Historico, ExclusaoBloqueadaPorRelatorios) {
  const long long id = salvar();
  for (int i = 1; i <= 10; ++i)
    registro_relatorios::obter_ou_criar_numero(QStringLiteral("LAUDO%1").arg(i),
                                               std::vector<long long>{id});
  tela_->recarregar();
  selecionar(id);
  RoteiroDialogos roteiro;
  tela_->botao_excluir()->invoke();
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Exclusão bloqueada");
  const QString ano = QString::number(QDate::currentDate().year());
  QString esperado =
      "Este ensaio já participou de relatório oficial e não pode ser excluído definitivamente."
      "\n\nRelatório(s):\n";
  // The first eight of the ten reports are listed and the other two are summed up as "... e mais
  // 2". The sequence is padded with zeros to six digits, so the first report ends in 000001; it
  // starts at 1 because the database is new.
  for (int i = 1; i <= 8; ++i)
    esperado += QStringLiteral("• REL-%1-%2\n").arg(ano).arg(i, 6, 10, QLatin1Char('0'));
  esperado +=
      "• ... e mais 2\n\nPara preservar a rastreabilidade documental, você pode ARQUIVAR o "
      "ensaio.";
  EXPECT_EQ(roteiro.pedidos()[0].texto, esperado);
  EXPECT_TRUE(pedidos_acesso_.empty());
  EXPECT_TRUE(banco::buscar_ensaio(id).has_value());
}

// Permanent deletion passes two gates in order, the confirmation and then the administrative
// access. Refusing either one leaves the test, its mark and the dialogs as they were; only passing
// both deletes it.
TEST_F(Historico, ExclusaoPedeConfirmacaoEAutorizacao) {
  const long long id = salvar({}, {{0.0, 0.0}, {0.2, 1.5}});
  const long long outro = salvar([](RegistroEnsaio& e) { e.numero_amostra = "CP2"; });
  tela_->recarregar();
  tela_->alternar_marcacao_historico(tela_->modelo()->linha_do_id(id));
  const QString pergunta = QStringLiteral(
                               "Excluir PERMANENTEMENTE o ensaio ID %1 — CP1?\n\nEsta ação apaga o "
                               "ensaio, os pontos da curva e os dados auxiliares vinculados.\n\n"
                               "Esta operação não pode ser desfeita.")
                               .arg(id);
  struct Caso {
    const char* nome;
    int resposta;  // to the confirmation
    bool acesso;
    bool pede_acesso;
  };
  // In the first case the answer is no, so access is not even requested although it would be
  // granted. In the second the answer is yes and access is refused, which gives one request and
  // still only one dialog.
  for (const Caso c : {Caso{"recusa a confirmação", 0, true, false},
                       Caso{"recusa a autorização", 1, false, true}}) {
    SCOPED_TRACE(c.nome);
    pedidos_acesso_.clear();
    acesso_ = c.acesso;
    // The selection is made again for each case, so that neither depends on what the previous
    // attempt left selected.
    selecionar(id);
    RoteiroDialogos roteiro({c.resposta});
    tela_->excluir_ensaio_historico();
    ASSERT_EQ(roteiro.pedidos().size(), 1u);  // nothing after the refusal
    EXPECT_EQ(roteiro.pedidos()[0].titulo, "Excluir ensaio definitivamente");
    EXPECT_EQ(roteiro.pedidos()[0].texto, pergunta);
    EXPECT_EQ(pedidos_acesso_.size(), c.pede_acesso ? 1u : 0u);
    EXPECT_TRUE(banco::buscar_ensaio(id).has_value());
    EXPECT_EQ(tela_->ids_marcados().size(), 1u);
  }

  acesso_ = true;
  pedidos_acesso_.clear();
  selecionar(id);
  RoteiroDialogos roteiro({1});
  tela_->excluir_ensaio_historico();
  tela_->esperar_carga();
  ASSERT_EQ(pedidos_acesso_.size(), 1u);
  EXPECT_EQ(pedidos_acesso_[0].first, "Excluir ensaio definitivamente");
  EXPECT_EQ(pedidos_acesso_[0].second,
            QStringLiteral("A exclusão permanente do ensaio ID %1 exige autorização "
                           "administrativa. Informe a senha para continuar.")
                .arg(id));
  EXPECT_EQ(roteiro.titulos(), (QStringList{"Excluir ensaio definitivamente", "Excluir ensaio"}));
  EXPECT_EQ(roteiro.pedidos().back().texto, "Ensaio excluído definitivamente.");
  EXPECT_FALSE(banco::buscar_ensaio(id).has_value());
  // The curve points go together with the test, and below its mark disappears too; the other test
  // is untouched and is the only one listed.
  EXPECT_TRUE(banco::buscar_pontos_ensaio(id).empty());
  EXPECT_TRUE(tela_->ids_marcados().empty());
  EXPECT_EQ(listados(), (std::vector<long long>{outro}));
}

// Without an access hook there is nobody to grant the authorization, and the deletion counts as
// refused: the confirmation is answered yes, nothing else is shown, and the test is still in the
// database.
TEST_F(Historico, SemGanchoDeAcessoAExclusaoERecusada) {
  // Replaces the fixture's screen with one whose hooks are all empty.
  tela_ = std::make_unique<TelaHistorico>(nullptr, GanchosHistorico{});
  const long long id = salvar();
  tela_->recarregar();
  selecionar(id);
  RoteiroDialogos roteiro({1});
  tela_->excluir_ensaio_historico();
  EXPECT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_TRUE(banco::buscar_ensaio(id).has_value());

  // A document that is not plugged in says so.
  RoteiroDialogos doc;
  tela_->botao("ETIQUETA QR")->invoke();
  ASSERT_EQ(doc.pedidos().size(), 1u);
  EXPECT_EQ(doc.pedidos()[0].tipo, TipoDialogo::Informacao);
  EXPECT_EQ(doc.pedidos()[0].texto, "A etiqueta QR ainda não está disponível nesta versão.");
}

// After a failed read the table is emptied, so old rows are not taken for current ones, while the
// count line goes back to the text it had before the read.
TEST_F(Historico, FalhaAoLerMostraOErroEDeixaATabelaVazia) {
  salvar();
  tela_->recarregar();
  const QString contagem = tela_->contagem()->text();
  {
    QFile f(banco_.caminho);
    // Fills the file with 4096 bytes that are no database. The braces close the file before the
    // read, so the bytes are on disk by then.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(4096, 'x'));
  }
  RoteiroDialogos roteiro;
  tela_->recarregar();
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Erro);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Histórico");
  EXPECT_TRUE(
      roteiro.pedidos()[0].texto.startsWith("Não foi possível carregar os ensaios.\n\nErro: "));
  EXPECT_EQ(tela_->modelo()->rowCount(), 0);
  EXPECT_EQ(tela_->contagem()->text(), contagem);
}

// Opens the detail window on a complete test with a curve and then on one with its fields blank,
// and compares the drawn scale and the label texts with what was saved.
TEST_F(Historico, DetalhesMostramACurvaGuardadaEOsDados) {
  std::vector<PontoCurva> pontos;
  // 51 points at steps of 0.2 s and 0.6 MPa; the last one is 50 × 0.6 = 30 MPa, which is both the
  // final value and the peak expected below.
  for (int i = 0; i <= 50; ++i) pontos.push_back({i * 0.2, 0.6 * i});
  const long long id = salvar([](RegistroEnsaio& e) { e.idade_dias = 28; }, pontos);
  controle_cp::registrar_exemplar(id, "E1", "Parcial", "B");
  const long long vazio = salvar([](RegistroEnsaio& e) {
    e.tipo_amostra = "Bloco 14";
    e.cliente = "";
    e.obra = " ";
    e.capacidade_prensa_tf.reset();
    e.resistencia_mpa.reset();
    e.percentual_tempo_faixa.reset();
  });
  tela_->recarregar();

  selecionar(id);
  DetalhesEnsaio* d = tela_->abrir_detalhes_historico();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), QStringLiteral("KDX Korva · Ensaio ID %1").arg(id));
  // Not modal, so the history screen can still be used while the window is open.
  EXPECT_FALSE(d->isModal());
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->dados().tempos.size(), pontos.size());
  EXPECT_DOUBLE_EQ(d->dados().resistencias.back(), 30.0);
  const EscalaGrafico e = d->grafico()->escala();
  EXPECT_EQ(e.pontos, pontos.size());
  EXPECT_DOUBLE_EQ(e.pico_mpa, 30.0);
  EXPECT_EQ(d->grafico()->titulo(), TITULO_GRAFICO_HISTORICO);
  EXPECT_EQ(d->valor("Controle estatístico"), "Ativo");
  EXPECT_EQ(d->valor("Exemplar"), "E1");
  EXPECT_EQ(d->valor("Condição de preparo"), "B");
  EXPECT_EQ(d->valor("Idade"), "28 dias");
  EXPECT_EQ(d->valor("Resistência"), "25,37 MPa");
  EXPECT_EQ(d->valor("Prensa"), "100 tf");

  // The narrow arrangement below 900 px; the wrap width follows the width.
  struct Passo {
    int largura;
    bool estreito;
    int altura_curva, quebra;
  };
  // The widths 900 and 899 stand on both sides of the change, and 1000 after 700 shows that the
  // wide arrangement comes back. In the narrow one the expected wrap is the width less 250: 899
  // gives 649 and 700 gives 450. In the wide one it is 300 at both widths.
  for (const Passo p : {Passo{900, false, 470, 300}, Passo{899, true, 320, 649},
                        Passo{700, true, 320, 450}, Passo{1000, false, 470, 300}}) {
    d->resize(p.largura, 600);
    QCoreApplication::processEvents();
    SCOPED_TRACE(p.largura);
    EXPECT_EQ(d->estreito(), p.estreito);
    EXPECT_EQ(d->grafico()->height(), p.altura_curva);
    EXPECT_EQ(d->largura_quebra(), p.quebra);
  }

  selecionar(vazio);
  DetalhesEnsaio* v = tela_->abrir_detalhes_historico();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->grafico()->escala().pontos, 0u);
  // Without points there is no peak to scale to, so the pressure axis has to fall back on a
  // maximum of 10 MPa.
  EXPECT_DOUBLE_EQ(v->grafico()->escala().max_mpa, 10.0);
  for (const char* rotulo : {"Cliente", "Obra", "Idade", "Prensa", "Resistência", "Tempo na faixa",
                             "Operador", "Observações"})
    EXPECT_EQ(v->valor(rotulo), "-") << rotulo;
  // An empty optional means that the line does not exist at all, unlike "-", which is a line whose
  // value is blank.
  EXPECT_FALSE(v->valor("Controle estatístico").has_value());  // not a cylinder
}

// A test that came from the cloud's workspace is a test like the others here: listed, opened
// with its curve, its texts as they were typed.
TEST_F(Historico, EnsaioTrazidoDaNuvemApareceEAbreComACurva) {
  // 120 points at steps of 0.5 s and 0.2 MPa, so the last resistance is 119 × 0.2. The check below
  // repeats that same multiplication, starting from the same numbers.
  Json curva = Json::array();
  for (int k = 0; k < 120; ++k)
    curva.push_back({{"tempo_s", k * 0.5}, {"resistencia_mpa", k * 0.2}});
  const Json item = {
      {"id", "ws-42"},
      {"updated_at", "2026-03-10T12:00:00Z"},
      {"installation_id", "outra-prensa"},
      {"sample_type", "CP 10x20"},
      {"sample_number", "N42"},
      {"client_name", "Construtora Ação"},
      {"work_name", "Obra <b>Sul</b>"},
      {"test_date", "2026-03-10"},
      {"load_tf", 20.0},
      {"resistance_mpa", 25.0},
      {"result",
       {{"curve", curva}, {"equipment", {{"modelo", "PS-100"}, {"numero_serie", "SUL-42"}}}}}};
  // The item names another installation than the one passed here, so it is taken as a test made
  // elsewhere. The import must report it as new and return the local id used from here on.
  const banco::ImportacaoEnsaioCloud importado = banco::importar_ensaio_cloud(item, "esta-prensa");
  ASSERT_TRUE(importado.novo);
  tela_->recarregar();
  ASSERT_GE(tela_->modelo()->linha_do_id(importado.id), 0);

  selecionar(importado.id);
  DetalhesEnsaio* d = tela_->abrir_detalhes_historico();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->dados().tempos.size(), 120u);
  EXPECT_DOUBLE_EQ(d->dados().resistencias.back(), 119 * 0.2);
  EXPECT_EQ(d->valor("Obra"), "Obra <b>Sul</b>");
  EXPECT_EQ(d->valor("Cliente"), "Construtora Ação");
  // A QLabel left on automatic format would take the tags for markup and draw "Sul" in bold. Plain
  // text keeps the work's name as it was typed.
  for (QLabel* l : d->findChildren<QLabel*>()) {
    if (l->text().contains("<b>")) {
      EXPECT_EQ(l->textFormat(), Qt::PlainText);
    }
  }
}

// A test of a controlled lot shows the lot's figures under their own heading, as the group report
// gives them; an uncontrolled cylinder shows none.
TEST_F(Historico, DetalhesMostramOControleDoLote) {
  // Six exemplars of two specimens each, the first 1 MPa weaker than the second. The higher one
  // counts for the exemplar, so the ordered values are 30, 31, 32, 33, 34 and 35.
  const std::vector<double> exemplares{35, 30, 33, 31, 34, 32};
  std::vector<long long> ids;
  for (int i = 0; i < int(exemplares.size()); ++i)
    for (double mpa : {exemplares[i] - 1.0, exemplares[i]}) {
      ids.push_back(salvar([&](RegistroEnsaio& e) {
        // Runs inside salvar(), before the new id is appended, so size() + 1 counts from CP-1 to
        // CP-12.
        e.numero_amostra = QStringLiteral("CP-%1").arg(ids.size() + 1);
        e.resistencia_mpa = mpa;
        e.resistencia_especificada = 30.0;
      }));
      controle_cp::registrar_exemplar(ids.back(), QString::number(i + 1));
    }
  // Another batch and no exemplar registered: this test belongs to no controlled lot.
  const long long solto = salvar([](RegistroEnsaio& e) { e.lote_traco = "L2"; });
  tela_->recarregar();

  // The fourth id is the second specimen of exemplar 2. Opening any one specimen has to show the
  // figures of the whole lot, not those of the specimen.
  selecionar(ids[3]);
  DetalhesEnsaio* d = tela_->abrir_detalhes_historico();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->valor("Método"), "Amostragem parcial (6 a 19 exemplares), condição A");
  EXPECT_EQ(d->valor("n (exemplares)"), "6");
  EXPECT_EQ(d->valor("ψ6"), "0,92");
  // 0.92 × the lowest exemplar, 30, gives 27.60. The estimate is 2 × (30 + 31) / 2 − 32 = 29.00;
  // it is above that limit but below the specified 30.00, hence "NÃO ATENDE".
  EXPECT_EQ(d->valor("Limite ψ6 × f1"), "27,60 MPa");
  EXPECT_EQ(d->valor("fck,est"), "29,00 MPa");
  EXPECT_EQ(d->valor("fck especificado"), "30,00 MPa");
  EXPECT_EQ(d->valor("Resultado"), "NÃO ATENDE");
  // Drawn in the window, the heading and the figures as plain text.
  QStringList textos;
  for (QLabel* l : d->findChildren<QLabel*>()) {
    if (l->text() == controle_cp::TITULO_CONTROLE_LOTE || l->text() == "29,00 MPa") {
      EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
    }
    textos << l->text();
  }
  EXPECT_TRUE(textos.contains(controle_cp::TITULO_CONTROLE_LOTE));
  EXPECT_TRUE(textos.contains("ψ6"));
  EXPECT_TRUE(textos.contains("29,00 MPa"));
  // Pictures are saved only when the variable names a folder; an ordinary run skips this block and
  // checks the same things.
  if (!qEnvironmentVariableIsEmpty("KORVA_CAPTURAS")) {
    for (const QSize t : {QSize(640, 440), QSize(1366, 768), QSize(1920, 1080)}) {
      d->resize(t);
      for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
      d->grab().save(QStringLiteral("%1/detalhes_controle_lote_%2x%3.png")
                         .arg(qEnvironmentVariable("KORVA_CAPTURAS"))
                         .arg(t.width())
                         .arg(t.height()));
    }
  }

  selecionar(solto);
  DetalhesEnsaio* s = tela_->abrir_detalhes_historico();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->valor("fck,est").has_value());
  EXPECT_FALSE(s->valor(controle_cp::TITULO_CONTROLE_LOTE).has_value());
}

// Text typed by a user is shown as it was typed, even if it looks like HTML. Drawn as rich text,
// this client would turn bold and its image tag would make the label try to load a local file.
TEST_F(Historico, DetalhesMostramHtmlGravadoComoTexto) {
  const QString cliente = QStringLiteral("<b>Construtora</b><img src=\"/etc/hostname\">");
  const long long id = salvar([&](RegistroEnsaio& e) { e.cliente = cliente; });
  tela_->recarregar();
  selecionar(id);
  DetalhesEnsaio* d = tela_->abrir_detalhes_historico();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->valor("Cliente"), cliente);
  // Counts the labels that carry the tag, so that the loop cannot pass by finding none of them.
  int achados = 0;
  for (QLabel* l : d->findChildren<QLabel*>()) {
    if (!l->text().contains(QStringLiteral("<b>"))) continue;
    ++achados;
    EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
  }
  EXPECT_GE(achados, 1);
  d->close();
}

// Checks the lines of the detail window without a window or a database: linhas_detalhes() works on
// the data alone, so the structures are filled by hand.
TEST(LinhasDetalhes, CilindroSemControleEPaver) {
  DadosDetalhes cp;
  cp.ensaio.tipo_amostra = "CP 15x30";
  // A control record that is present but has only default values reads as not used. The line still
  // appears, third in the list.
  cp.controle = controle_cp::DadosControleCp{};
  const auto l = linhas_detalhes(cp);
  EXPECT_EQ(l.at(2), (LinhaDetalhe{"Controle estatístico", "Não utilizado"}));

  DadosDetalhes total;
  total.ensaio.tipo_amostra = "CP 10x20";
  // The condition "A" is filled in, yet with total sampling its line has to be left out.
  total.controle = controle_cp::DadosControleCp{true, "E7", "Total (100%)", "A"};
  QStringList rotulos;
  for (const auto& [r, v] : linhas_detalhes(total)) rotulos << r;
  EXPECT_FALSE(rotulos.contains("Condição de preparo"));  // partial sampling only

  DadosDetalhes paver;
  paver.ensaio.tipo_amostra = "Piso intertravado";
  // Only some fields are filled. Those without a value, such as the model and the average
  // dimensions, must give "-" instead of a zero.
  DadosPaver p;
  p.codigo_classe = "I";
  p.comprimento_nominal_mm = 200;
  p.largura_nominal_mm = 100;
  p.espessura_nominal_mm = 80;
  // Shown with one decimal, so 3512.26 becomes "3512,3 g"; the plate area below has two and 5674.5
  // becomes "5674,50 mm²".
  p.massa_medida_g = 3512.26;
  p.fator_p = 0.95;
  p.area_carregamento_mm2 = 5674.5;
  p.dimensoes_conformes = true;
  paver.paver = p;
  const auto lp = linhas_detalhes(paver);
  // Returns a text of its own for a label that is not there, so a missing line cannot be mistaken
  // for a line whose value is "-".
  auto valor = [&](const QString& r) {
    for (const auto& [a, b] : lp)
      if (a == r) return b;
    return QStringLiteral("<ausente>");
  };
  EXPECT_EQ(valor("Classe do paver"), "I");
  EXPECT_EQ(valor("Modelo do paver"), "-");
  EXPECT_EQ(valor("Dimensões nominais C × L × E"), "200,0 × 100,0 × 80,0 mm");
  EXPECT_EQ(valor("Dimensões médias C × L × E"), "-");
  EXPECT_EQ(valor("Massa medida"), "3512,3 g");
  EXPECT_EQ(valor("Índice de forma"), "-");
  EXPECT_EQ(valor("Fator p"), "0,95");
  EXPECT_EQ(valor("Área da placa"), "5674,50 mm²");
  EXPECT_EQ(valor("Avaliação dimensional"), "CONFORME");
  // For a paver the third line is its class, in the place where a cylinder has the statistical
  // control.
  EXPECT_EQ(lp.at(2).first, "Classe do paver");
}

// Each button group changes its number of columns at its own width. The cases stand on both sides
// of each change: management goes from 1 to 3 at 650, the footer from 1 to 2 at 690 and to 5 at
// 900, and the marking group from 1 to 3 at 720. The narrow flag ends at 900.
TEST_F(Historico, ArranjoResponsivo) {
  struct Caso {
    int largura;
    bool estreito;
    int rodape, gerenciamento, marcacao;
  };
  for (const Caso c : {Caso{640, true, 1, 1, 1}, Caso{649, true, 1, 1, 1}, Caso{650, true, 1, 3, 1},
                       Caso{689, true, 1, 3, 1}, Caso{690, true, 2, 3, 1}, Caso{719, true, 2, 3, 1},
                       Caso{720, true, 2, 3, 3}, Caso{899, true, 2, 3, 3},
                       Caso{900, false, 5, 3, 3}, Caso{1366, false, 5, 3, 3}}) {
    mostrar({c.largura, 700});
    SCOPED_TRACE(c.largura);
    EXPECT_EQ(tela_->estreito(), c.estreito);
    EXPECT_EQ(tela_->colunas_rodape(), c.rodape);
    EXPECT_EQ(tela_->colunas_gerenciamento(), c.gerenciamento);
    EXPECT_EQ(tela_->colunas_marcacao(), c.marcacao);
  }
}

// With KORVA_CAPTURAS set: the screen with some tests and a detail window, each at the window
// sizes, every picture taken once the arrangement has settled.
void capturar_assentado(QWidget* janela, const QString& nome,
                        std::initializer_list<QSize> tamanhos) {
  for (const QSize t : tamanhos) {
    janela->resize(t);
    // Arranging one layout can post events for another, so a single pass may leave the window half
    // arranged; ten passes let these follow-ups run out before the picture is taken.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    janela->grab().save(QStringLiteral("%1/%2_%3x%4.png")
                            .arg(qEnvironmentVariable("KORVA_CAPTURAS"), nome)
                            .arg(t.width())
                            .arg(t.height()));
  }
}

// Narrow and wide windows: every button of the screen whole, none over another, and Tab reaches
// the export.
TEST_F(Historico, BotoesInteirosSemSobreposicaoETabAlcancaExportar) {
  // The styles come before the measuring because fonts and paddings decide how wide a button and
  // its text are.
  aplicar_estilos();
  tela_->recarregar();
  mostrar();
  for (const QSize tamanho : {QSize(640, 440), QSize(800, 600), QSize(1366, 768)}) {
    SCOPED_TRACE(tamanho.width());
    tela_->resize(tamanho);
    QCoreApplication::processEvents();
    std::vector<std::pair<BotaoArredondado*, QRect>> caixas;
    for (BotaoArredondado* b : tela_->findChildren<BotaoArredondado*>()) {
      // Tests visibility relative to the screen, so buttons scrolled out of view are still
      // measured and only those really hidden are left out.
      if (!b->isVisibleTo(tela_.get())) continue;
      // The buttons sit in different parents; their rectangles can be compared only once they are
      // all in the screen's coordinates.
      const QRect r(b->mapTo(tela_.get(), QPoint(0, 0)), b->size());
      EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()))
          << b->text().toStdString();
      EXPECT_GE(b->height(), b->fontMetrics().height()) << b->text().toStdString();
      // Compares with the buttons collected so far, so each pair is checked once and no button
      // against itself.
      for (const auto& [outro, caixa] : caixas)
        EXPECT_FALSE(r.intersects(caixa))
            << b->text().toStdString() << " / " << outro->text().toStdString();
      caixas.emplace_back(b, r);
    }
    // Makes sure the loop really measured the buttons; with none found, the checks above would all
    // pass.
    EXPECT_GT(caixas.size(), 10u);
    BotaoArredondado* exportar = tela_->botao("EXPORTAR CSV");
    ASSERT_NE(exportar, nullptr);
    // The focus chain also runs through widgets that do not take Tab, so being in the chain is not
    // enough: the policy has to accept Tab as well.
    EXPECT_TRUE(exportar->focusPolicy() & Qt::TabFocus);
    bool alcancou = false;
    QWidget* w = tela_.get();
    // The chain is a ring with no end, so the step limit stops the search if the button is not in
    // it.
    for (int i = 0; i < 500 && !alcancou; ++i) {
      w = w->nextInFocusChain();
      alcancou = w == exportar;
    }
    EXPECT_TRUE(alcancou);
  }
}

// Takes pictures for a person to look at. It is skipped unless KORVA_CAPTURAS is set, and its only
// check is that the detail window opened.
TEST_F(Historico, Capturas) {
  if (qEnvironmentVariableIsEmpty("KORVA_CAPTURAS")) GTEST_SKIP();
  aplicar_estilos();
  std::vector<PontoCurva> pontos;
  // The curve climbs in a straight line to 31 MPa at point 100, which is 20 s, and stays level up
  // to 24 s; point 50 is at 15.5 MPa.
  for (int i = 0; i <= 120; ++i) pontos.push_back({i * 0.2, 31.0 * std::min(1.0, i / 100.0)});
  for (int i = 0; i < 30; ++i) {
    const long long id = salvar(
        [i](RegistroEnsaio& e) {
          e.numero_amostra = QStringLiteral("CP-%1").arg(i + 1);
          e.cliente = i % 3 ? "Construtora Alfa Engenharia Ltda." : "";
          e.resistencia_mpa = 20.0 + i * 0.37;
        },
        pontos);
    if (i % 4 == 0) gh::arquivar_ensaio(id);
  }
  tela_->combo_status()->setCurrentText("Todos");
  tela_->recarregar();
  // One row is marked and another selected, so the two states can be told apart in the picture.
  tela_->alternar_marcacao_historico(1);
  tela_->tabela()->selectRow(2);
  mostrar();
  // With auto the braces give an initializer_list, whose elements live as long as this variable;
  // it can therefore be passed to both calls, here and at the end.
  const auto tamanhos = {QSize(640, 440), QSize(800, 600), QSize(1366, 768), QSize(1920, 1080)};
  capturar_assentado(tela_.get(), "tela_historico", tamanhos);
  // The button rows at the bottom of the scrolled body.
  for (const QSize tamanho : {QSize(640, 440), QSize(800, 600)}) {
    tela_->resize(tamanho);
    // The scroll maximum is known only after the layout has taken the new size, so events run
    // before it is read, and once more after scrolling, before the picture.
    QCoreApplication::processEvents();
    if (auto* area = tela_->findChild<QScrollArea*>())
      area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    tela_->grab().save(QDir(qEnvironmentVariable("KORVA_CAPTURAS"))
                           .filePath(QStringLiteral("tela_historico_botoes_%1x%2.png")
                                         .arg(tamanho.width())
                                         .arg(tamanho.height())));
  }
  tela_->tabela()->selectRow(3);
  DetalhesEnsaio* d = tela_->abrir_detalhes_historico();
  ASSERT_NE(d, nullptr);
  capturar_assentado(d, "detalhes_historico", tamanhos);
}

}  // namespace
}  // namespace korva
