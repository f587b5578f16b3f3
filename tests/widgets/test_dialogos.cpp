// The program's own dialog, opened for real (modal) and answered from the keyboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>

#include "base/paleta.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"

namespace korva {
namespace {

PedidoDialogo pergunta_descarte() {
  PedidoDialogo p;
  p.tipo = TipoDialogo::Pergunta;
  p.titulo = QStringLiteral("Ensaio em andamento");
  p.texto = QStringLiteral(
      "Há um ensaio em andamento. <b>Sair</b> descarta a curva.\n\nDescartar o ensaio?");
  p.botoes = {QStringLiteral("Continuar o ensaio"), QStringLiteral("Descartar o ensaio")};
  p.padrao = 0;
  p.cancelar = 0;
  p.perigo = 1;
  return p;
}

// Opens the real dialog and, once it is up, does `acao` on it.
int abrir_e(const PedidoDialogo& p, std::function<void(DialogoKorva*)> acao) {
  definir_apresentador_dialogo({});
  QTimer::singleShot(0, [acao] {
    auto* d = qobject_cast<DialogoKorva*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    acao(d);
  });
  const int r = mostrar_dialogo(nullptr, p);
  teste::instalar_dialogos_de_teste();
  return r;
}

TEST(Dialogo, TeclasEscolhemAResposta) {
  const struct {
    const char* nome;
    std::function<void(DialogoKorva*)> acao;
    int resposta;
  } casos[] = {
      {"Return", [](DialogoKorva* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return); }, 0},
      {"espaço no botão padrão",
       [](DialogoKorva* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Space); }, 0},
      {"Escape", [](DialogoKorva* d) { QTest::keyClick(d, Qt::Key_Escape); }, 0},
      {"fechar a janela", [](DialogoKorva* d) { d->close(); }, 0},
      {"seta e Return",
       [](DialogoKorva* d) {
         QTest::keyClick(d->focusWidget(), Qt::Key_Right);
         QTest::keyClick(d->focusWidget(), Qt::Key_Return);
       },
       1},
      {"Tab e espaço",
       [](DialogoKorva* d) {
         QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
         QTest::keyClick(d->focusWidget(), Qt::Key_Space);
       },
       1},
      {"clique", [](DialogoKorva* d) { d->botoes()[1]->click(); }, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(abrir_e(pergunta_descarte(), c.acao), c.resposta);
  }
  // The default answer has the focus when the dialog opens.
  abrir_e(pergunta_descarte(), [](DialogoKorva* d) {
    EXPECT_EQ(d->focusWidget(), d->botoes()[0]);
    d->close();
  });
  // Return gives the default answer, Escape and closing the cancelling one, when they differ.
  PedidoDialogo p = pergunta_descarte();
  p.padrao = 1;
  EXPECT_EQ(abrir_e(p, [](DialogoKorva* d) { QTest::keyClick(d, Qt::Key_Return); }), 1);
  EXPECT_EQ(abrir_e(p, [](DialogoKorva* d) { QTest::keyClick(d, Qt::Key_Escape); }), 0);
  EXPECT_EQ(abrir_e(p, [](DialogoKorva* d) { d->close(); }), 0);
}

TEST(Dialogo, AparenciaDoPrograma) {
  PedidoDialogo p = pergunta_descarte();
  DialogoKorva d(nullptr, p);
  d.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(d.windowTitle(), p.titulo);
  EXPECT_TRUE(d.isModal());
  // The default answer is the primary (yellow) button; the dangerous one is marked.
  ASSERT_EQ(d.botoes().size(), 2u);
  EXPECT_EQ(d.botoes()[0]->text(), "Continuar o ensaio");
  EXPECT_EQ(d.botoes()[0]->bg(), QColor(COR_AMARELO));
  EXPECT_EQ(d.botoes()[1]->bg(), QColor(COR_PERIGO_FUNDO));
  EXPECT_EQ(d.palette().color(QPalette::Window), QColor(COR_CARD));
  // The message is shown as written, never read as markup.
  bool texto_literal = false;
  for (QLabel* l : d.findChildren<QLabel*>())
    texto_literal |= l->text() == p.texto && l->textFormat() == Qt::PlainText;
  EXPECT_TRUE(texto_literal);
  for (QAbstractButton* b : d.botoes()) EXPECT_GE(b->width(), b->sizeHint().width());
  teste::capturar(&d, "dialogo_pergunta", {d.size()});
}

// Tests never open a modal window: without a script, a dialog gets its default answer.
TEST(Dialogo, SobTesteRespondeOPadraoSemAbrir) {
  PedidoDialogo p = pergunta_descarte();
  p.padrao = 1;
  EXPECT_EQ(mostrar_dialogo(nullptr, p), 1);
  teste::RoteiroDialogos roteiro({0});
  EXPECT_FALSE(perguntar(nullptr, "Título", "Texto?"));
  EXPECT_TRUE(perguntar(nullptr, "Título", "Texto?", "Sim", "Não", true));
  ASSERT_EQ(roteiro.pedidos().size(), 2u);
  EXPECT_EQ(roteiro.pedidos()[1].botoes, (QStringList{"Não", "Sim"}));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace korva
