// The history's "RELATÓRIO DO GRUPO" flow over a real database: each way it stops, with the exact
// dialog, and the base it hands to the generator.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <stdexcept>

#include "reports/ferramentas_pdf.h"
#include "reports/grupo_teste.h"
#include "reports/laudo_personalizado.h"
#include "screens/laudos_historico.h"
#include "screens/tela_historico.h"
#include "storage/gerenciamento_historico.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"

namespace korva {
namespace {

using teste::ensaio_grupo;
using teste::salvar;

// Title shared by the group flow's own stops and its question. The not-found,
// written-but-not-opened and failure dialogs carry other titles, so those are spelled out where
// they are checked.
const QString TITULO = QStringLiteral("Laudo do grupo");

// Runs the group report flow with its three outside steps replaced by recorders: the selection,
// the generator and the PDF viewer. GoogleTest builds a new fixture object for each test, so the
// lists and the counter start empty every time, but they do accumulate over several runs inside
// one test.
class FluxoGrupoHistorico : public ::testing::Test {
 protected:
  teste::PastaDadosGrupo pasta_;
  std::vector<long long> gerados_;
  QStringList abertos_;
  bool visualizador_ = true;  // the system has something that shows PDFs
  std::optional<long long> selecionado_;
  // Counts how often the flow asked for the selection, which tells apart the route by marks from
  // the route by selected row.
  int pedidos_de_selecao_ = 0;

  // Runs the flow once with the given marks. A test that passes its own generator replaces the
  // recording one, and then gerados_ is not filled.
  std::optional<QString> executar(const std::set<long long>& marcados, GeradorLaudo gerar = {}) {
    if (!gerar)
      gerar = [this](long long id) {
        // Writes no file: the id is recorded and also built into the path, so id 7 returns
        // "/laudos/7.pdf" and the flow's result alone shows which base was used.
        gerados_.push_back(id);
        return QStringLiteral("/laudos/%1.pdf").arg(id);
      };
    return gerar_laudo_conjunto_historico(
        nullptr, marcados,
        [this] {
          ++pedidos_de_selecao_;
          return selecionado_;
        },
        gerar,
        [this](const QString& c) {
          // The path is recorded before the answer is given, so a test sees the attempt to open it
          // even when visualizador_ is false.
          abertos_ << c;
          return visualizador_;
        });
  }

  // Saves a CP 10x20 record and returns its id. Records made here with the same client fall into
  // one group, so changing the client text is how the tests take a record out of it.
  long long cp(const QString& numero, const QString& cliente = "Construtora Alfa") {
    RegistroSalvar r = ensaio_grupo("CP 10x20", numero, 25.0);
    r.ensaio.cliente = cliente;
    return salvar(r);
  }
};

// With no marks, the selected row becomes the base, and a missing selection ends the flow
// silently.
TEST_F(FluxoGrupoHistorico, SemMarcasUsaASelecao) {
  const long long a = cp("1"), b = cp("2");
  // No selection: the screen already warned; nothing else happens.
  teste::RoteiroDialogos roteiro;
  EXPECT_FALSE(executar({}));
  EXPECT_EQ(pedidos_de_selecao_, 1);
  EXPECT_TRUE(roteiro.pedidos().empty());

  selecionado_ = b;
  // The second record is selected although the first belongs to the same group, so a flow that
  // took the group's lowest id instead of the selected one would fail here.
  EXPECT_EQ(executar({}), QStringLiteral("/laudos/%1.pdf").arg(b));
  // Comparing the whole list also proves that the earlier run without a selection generated
  // nothing.
  EXPECT_EQ(gerados_, std::vector<long long>{b});
  EXPECT_EQ(abertos_, QStringList{QStringLiteral("/laudos/%1.pdf").arg(b)});
  EXPECT_TRUE(roteiro.pedidos().empty());
  (void)a;
}

// Each row must stop before the generator with exactly one dialog. The records are arranged so
// that each one is refused for the reason its row names.
TEST_F(FluxoGrupoHistorico, ParadasComMensagem) {
  const long long a = cp("1"), b = cp("2"), sozinho = cp("3", "Outro cliente");
  // Without the trailing blank this record and the one before would be a compatible pair, and the
  // last two rows would no longer find a record on its own.
  const long long outro = cp("4", "Outro cliente ");  // blanks count for the exact group
  const long long arquivado = cp("5");
  // This record has the same client as a and b, so only its archived state can stop the two rows
  // that use it.
  gerenciamento_historico::arquivar_ensaio(arquivado);
  (void)b;
  // selecionado matters only in rows whose marcados is empty, since marks take precedence over the
  // selection. The id 9999 is used as one with no record, once as a mark and once as the
  // selection.
  struct Caso {
    const char* nome;
    std::set<long long> marcados;
    std::optional<long long> selecionado;
    TipoDialogo tipo;
    QString titulo;
    QString texto;
  } casos[] = {
      {"marcas arquivadas ou inexistentes",
       {arquivado, 9999},
       {},
       TipoDialogo::Aviso,
       TITULO,
       "Os ensaios marcados não estão disponíveis para laudo de grupo. Itens arquivados precisam "
       "ser restaurados antes de participar de um novo grupo."},
      {"grupos diferentes",
       {a, sozinho},
       {},
       TipoDialogo::Informacao,
       TITULO,
       "Os ensaios marcados pertencem a grupos diferentes.\n\nO RELATÓRIO DO GRUPO exige o "
       "mesmo cliente, obra, lote / traço, tipo de amostra, data e modo do ensaio.\n\nPara "
       "emitir exatamente os itens marcados, use o botão LAUDO DOS MARCADOS."},
      {"selecionado inexistente",
       {},
       9999,
       TipoDialogo::Aviso,
       "Histórico",
       "Ensaio não encontrado."},
      {"selecionado arquivado",
       {},
       arquivado,
       TipoDialogo::Informacao,
       TITULO,
       "Este ensaio está arquivado. Restaure-o antes de utilizá-lo como base para um novo laudo "
       "de grupo."},
      {"sem outro compatível",
       {sozinho},
       {},
       TipoDialogo::Informacao,
       TITULO,
       "Este ensaio não possui outro registro compatível para formar um laudo do grupo."},
      {"selecionado sozinho",
       {},
       outro,
       TipoDialogo::Informacao,
       TITULO,
       "Este ensaio não possui outro registro compatível para formar um laudo do grupo."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Made anew for each row, so the count of one dialog below covers this row only. It gets no
    // answers because none of these stops asks a question.
    teste::RoteiroDialogos roteiro;
    selecionado_ = c.selecionado;
    EXPECT_FALSE(executar(c.marcados));
    // ASSERT rather than EXPECT, because the lines below index the first dialog and would read
    // past the end of an empty list.
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].tipo, c.tipo);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, c.titulo);
    EXPECT_EQ(roteiro.pedidos()[0].texto, c.texto);
  }
  // One check after the loop is enough: the lists are not cleared between rows, so a report
  // generated or opened by any row would still be in them.
  EXPECT_TRUE(gerados_.empty());
  EXPECT_TRUE(abertos_.isEmpty());
}

// Archived marks are dropped first; what remains is compared with the automatic group of the base,
// and a mismatch asks before the larger report is made.
TEST_F(FluxoGrupoHistorico, MarcasDiferentesDoGrupoPerguntam) {
  const long long a = cp("1"), b = cp("2"), c = cp("3");
  // Differs only in letter case: passes the marks' check, but is not in the exact group.
  const long long caixa = cp("4", "CONSTRUTORA ALFA");
  // Same client as a, b and c, yet the question counts 3 compatible records, so archived ones are
  // left out of the group as well as out of the marks.
  const long long arquivado = cp("5");
  gerenciamento_historico::arquivar_ensaio(arquivado);
  const QString pergunta =
      "Você marcou 2 ensaio(s), mas o grupo automático possui 3 ensaio(s) compatíveis.\n\nO "
      "RELATÓRIO DO GRUPO inclui todos os ensaios compatíveis.\n\nSe quiser somente os itens "
      "marcados, cancele e use LAUDO DOS MARCADOS.\n\nDeseja gerar o laudo completo do grupo?";
  {
    teste::RoteiroDialogos roteiro({0});  // "Não"
    // Three marks go in. The archived one drops out, leaving b and caixa, hence the 2 in the text;
    // the group of b is a, b and c, hence the 3.
    EXPECT_FALSE(executar({b, caixa, arquivado}));
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Pergunta);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, TITULO);
    EXPECT_EQ(roteiro.pedidos()[0].texto, pergunta);
    EXPECT_TRUE(gerados_.empty());
  }
  {
    teste::RoteiroDialogos roteiro({1});  // "Sim": the base is the lowest kept mark
    EXPECT_TRUE(executar({b, caixa, arquivado}));
    // Holds b once, although this is the second run: the refused one added nothing.
    EXPECT_EQ(gerados_, std::vector<long long>{b});
  }
  {
    // Marks equal to the group (archived marks left out): no question.
    teste::RoteiroDialogos roteiro;
    EXPECT_TRUE(executar({a, b, c, arquivado}));
    EXPECT_TRUE(roteiro.pedidos().empty());
    // Only the last entry is looked at because the list still holds b from the block before. Here
    // the lowest mark is a, which was saved first.
    EXPECT_EQ(gerados_.back(), a);
  }
  EXPECT_EQ(pedidos_de_selecao_, 0);  // with marks the selection is not asked
}

// A computer with no PDF viewer: the report is written, and the operator learns where it is.
TEST_F(FluxoGrupoHistorico, SemVisualizadorDizOndeOLaudoFoiGravado) {
  const long long a = cp("1");
  // A second compatible record is needed, or the flow would stop with the message that no other
  // record can form a group.
  cp("2");
  selecionado_ = a;
  visualizador_ = false;
  teste::RoteiroDialogos roteiro;
  // The path is split into folder and file name so that the test can check that the dialog shows
  // them on separate lines.
  const QString pasta = QStringLiteral("/srv/KDX Korva/dados/laudos");
  const QString nome =
      QStringLiteral("REL_2027_000123_Relatorio_Conjunto_Construtora_Alfa_Lote_L-2027-01.pdf");
  // The path is still returned although opening fails: a missing viewer adds a warning but does
  // not turn the written report into a failure.
  EXPECT_EQ(executar({}, [&](long long) { return pasta + '/' + nome; }), pasta + '/' + nome);
  EXPECT_EQ(abertos_, QStringList{pasta + '/' + nome});  // the system was asked first
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Aviso);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Laudo gravado");
  // The dialog shows the folder with the system's separators, so the expected text is converted
  // too; on Windows the slashes become backslashes. The two-argument arg() fills both places in
  // one pass.
  EXPECT_EQ(roteiro.pedidos()[0].texto,
            QStringLiteral("O laudo foi gravado, mas não foi possível abri-lo: nenhum programa "
                           "para arquivos PDF respondeu neste computador.\n\nPasta: %1\n"
                           "Arquivo: %2\n\nAbra-o com um leitor de PDF ou copie-o para outro "
                           "computador.")
                .arg(QDir::toNativeSeparators(pasta), nome));
  // Builds a real dialog from the recorded request, so the captured picture shows the very text
  // checked above. It is shown and its events are processed before its size is read for the
  // capture.
  DialogoKorva d(nullptr, roteiro.pedidos()[0]);
  d.show();
  QCoreApplication::processEvents();
  teste::capturar(&d, "laudo_gravado_sem_visualizador", {d.size()});
}

// An exception from the generator must not leave the flow: it becomes an error dialog with the
// exception's message as its text, no path is returned and the viewer is not asked.
TEST_F(FluxoGrupoHistorico, FalhaDaGeracaoMostraOErro) {
  const long long a = cp("1");
  cp("2");
  teste::RoteiroDialogos roteiro;
  selecionado_ = a;
  EXPECT_FALSE(executar({}, [](long long) -> QString {
    throw std::runtime_error("O arquivo está aberto em outro programa.");
  }));
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Erro);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Erro ao gerar laudo do grupo");
  EXPECT_EQ(roteiro.pedidos()[0].texto, "O arquivo está aberto em outro programa.");
  EXPECT_TRUE(abertos_.isEmpty());
}

// "LAUDO DOS MARCADOS": what is asked for none, one and mixed types, and what reaches the
// generator.
TEST_F(FluxoGrupoHistorico, LaudoDosMarcadosPerguntasETipos) {
  const long long a = cp("1"), b = cp("2");
  // A different sample type from a and b, which is what triggers the question about mixed types.
  RegistroSalvar bloco = ensaio_grupo("Bloco 14", "B-1", 9.0);
  const long long c = salvar(bloco);
  const QString titulo = QStringLiteral("Laudo personalizado");
  const QString um =
      "Apenas 1 ensaio foi marcado.\n\nPara um único ensaio, o laudo individual é normalmente "
      "mais adequado.\n\nDeseja gerar o laudo personalizado mesmo assim?";
  const QString tipos =
      "Você marcou ensaios de tipos diferentes.\n\nO PDF será gerado normalmente, mas o sistema "
      "NÃO calculará uma média global entre peças diferentes. Os resumos serão separados por "
      "tipo de amostra.\n\nDeseja continuar?";
  struct Caso {
    const char* nome;
    // A std::set hands its ids over in ascending order, so the row written as {b, a} still expects
    // a before b.
    std::set<long long> marcados;
    // Scripted answers to the questions, 0 to refuse and 1 to accept. The row with no marks needs
    // none because its dialog only informs.
    std::deque<int> respostas;
    QStringList textos;  // the dialogs, in order
    QStringList gerado;  // the ids handed to the generator; empty: not called
  } casos[] = {
      {"nenhum", {}, {}, {"Marque os ensaios que deseja incluir no laudo."}, {}},
      {"um, recusado", {a}, {0}, {um}, {}},
      {"um, confirmado", {a}, {1}, {um}, {QString::number(a)}},
      {"mesmo tipo", {b, a}, {}, {}, {QString::number(a), QString::number(b)}},
      {"tipos diferentes, recusado", {a, c}, {0}, {tipos}, {}},
      {"tipos diferentes, confirmado",
       {a, b, c},
       {1},
       {tipos},
       {QString::number(a), QString::number(b), QString::number(c)}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    teste::RoteiroDialogos roteiro(caso.respostas);
    // Starts empty for each row and is filled only if the generator runs, so one comparison covers
    // both the refused and the generated cases.
    QStringList recebidos;
    // The last callback reports that the viewer opened the file, so no dialog about a missing
    // viewer joins the ones being compared.
    const auto r = gerar_laudo_personalizado_historico(
        nullptr, caso.marcados,
        [&](const QStringList& ids) {
          recebidos = ids;
          return QStringLiteral("/laudos/p.pdf");
        },
        [](const QString&) { return true; });
    EXPECT_EQ(r.has_value(), !caso.gerado.isEmpty());
    EXPECT_EQ(recebidos, caso.gerado);
    QStringList textos;
    for (const PedidoDialogo& p : roteiro.pedidos()) {
      textos << p.texto;
      EXPECT_EQ(p.titulo, p.texto == tipos ? QStringLiteral("Tipos diferentes") : titulo);
    }
    // Comparing the full list checks the number of dialogs and their order as well as their texts.
    EXPECT_EQ(textos, caso.textos);
  }

  // Two marks of the same type raise no question, so the failure's dialog must be the only one.
  teste::RoteiroDialogos roteiro;
  EXPECT_FALSE(gerar_laudo_personalizado_historico(
      nullptr, {a, b},
      [](const QStringList&) -> QString { throw std::runtime_error("Disco cheio."); },
      [](const QString&) { return true; }));
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Erro);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Erro ao gerar laudo personalizado");
  EXPECT_EQ(roteiro.pedidos()[0].texto, "Disco cheio.");
}

// The history screen's button, wired as the window wires it, writes the report of the marks,
// an archived one included.
TEST_F(FluxoGrupoHistorico, LaudoDosMarcadosPelaTelaDoHistorico) {
  const long long a = cp("1"), b = cp("2");
  // Declared before the hooks because the lambda captures it by reference while it is still null.
  // The hook runs only on the button click, after the screen has been created.
  std::unique_ptr<TelaHistorico> tela;
  GanchosHistorico g;
  g.gerar_laudo_personalizado = [&] {
    gerar_laudo_personalizado_historico(tela.get(), tela->ids_marcados(),
                                        laudo::gerar_laudo_personalizado, [this](const QString& c) {
                                          abertos_ << c;
                                          return true;
                                        });
  };
  tela = std::make_unique<TelaHistorico>(nullptr, std::move(g));
  // The rows have to be loaded first, since the next button marks the ones that are visible.
  tela->recarregar();
  tela->botao("MARCAR VISÍVEIS")->invoke();
  ASSERT_EQ(tela->ids_marcados(), (std::set<long long>{a, b}));
  // Archived after it was marked, elsewhere: the mark stays and the report takes it.
  gerenciamento_historico::arquivar_ensaio(b);
  tela->recarregar();
  teste::RoteiroDialogos roteiro;
  tela->botao_laudo_marcados()->invoke();
  // Neither a question nor an error may appear; if one does, its title is printed with the
  // failure.
  EXPECT_TRUE(roteiro.pedidos().empty()) << roteiro.titulos().join(", ").toStdString();
  ASSERT_EQ(abertos_.size(), 1);
  // The real generator wrote this file, so its text is read back. Collapsing the white space lets
  // the match succeed even if the PDF breaks the line between the ids.
  const QString t = teste::texto_pdf(abertos_[0]).simplified();
  EXPECT_TRUE(t.contains(QStringLiteral("IDs incluídos: %1, %2").arg(a).arg(b))) << t.toStdString();
}

}  // namespace
}  // namespace korva
