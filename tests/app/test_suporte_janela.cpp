// The support screen in the real main window: opened from the home screen's button, the wheel
// target, the captures at the three window sizes with nothing cut off, the keyboard path to a
// ticket sent to the independent fake peer, and the start-up resend pass.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "app/janela_principal.h"
#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "cloud/cliente_http.h"
#include "screens/tela_inicio.h"
#include "screens/tela_suporte.h"
#include "service/suporte.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "support/nuvem_falsa.h"
#include "widgets/botao_arredondado.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

bool esperar(const std::function<bool()>& pronto, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!pronto() && t.elapsed() < ms) QTest::qWait(20);
  return pronto();
}

BotaoArredondado* botao(QWidget* raiz, const QString& texto) {
  for (auto* b : raiz->findChildren<BotaoArredondado*>())
    if (b->text() == texto) return b;
  return nullptr;
}

class SuporteNaJanela : public ::testing::Test {
 protected:
  void SetUp() override {
    aplicar_estilos();
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
    ASSERT_EQ(caminhos::PASTA_DADOS(), dados.path());
    ASSERT_TRUE(nuvem.ok());
    ASSERT_TRUE(gravar_json_atomico(
        caminhos::PASTA_DADOS() + "/" + suporte::ARQUIVO_CONFIG,
        Json{{"endpoint_api", (nuvem.url_base() + "/suporte/v1/chamados").toStdString()}}));
    janela = std::make_unique<JanelaPrincipal>(nullptr);
    janela->iniciar();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    janela->close();
    janela.reset();
  }

  // Each size once the top bar has settled its rows (a pass of the event loop after the resize).
  void capturar(const char* nome) {
    const QSize antes = janela->size();
    for (const QSize t : {QSize(640, 440), QSize(1366, 768), QSize(1920, 1080)}) {
      janela->resize(t);
      QTest::qWait(50);
      teste::capturar(janela.get(), nome, {t});
    }
    janela->resize(antes);
    QTest::qWait(50);
  }

  teste::VariavelAmbiente ca{http::VARIAVEL_CA, teste::certificados_teste().ca};
  teste::NuvemFalsa nuvem;
  std::unique_ptr<JanelaPrincipal> janela;
};

TEST_F(SuporteNaJanela, AbreDoInicioCabeNosTresTamanhosEEnviaPeloTeclado) {
  teste::RoteiroDialogos roteiro;
  botao(janela->tela_inicio(), "SUPORTE KDX")->click();
  TelaSuporte* tela = janela->tela_suporte();
  ASSERT_EQ(janela->tela_atual(), tela);
  EXPECT_EQ(janela->canvas_rolagem_ativo(), tela->rolagem());
  EXPECT_EQ(tela->topbar()->titulo()->text(), "Central de Suporte");

  for (const QSize tamanho : {QSize(640, 440), QSize(1366, 768), QSize(1920, 1080)}) {
    SCOPED_TRACE(tamanho.width());
    janela->resize(tamanho);
    QCoreApplication::processEvents();
    EXPECT_EQ(tela->lado_a_lado(), tela->rolagem()->viewport()->width() >= 920);
    // The content takes the area's width: nothing runs off the right edge.
    QWidget* corpo = tela->rolagem()->widget();
    EXPECT_LE(corpo->width(), tela->rolagem()->viewport()->width());
    for (QWidget* card : {tela->card_chamado(), tela->card_dados(), tela->card_historico()})
      EXPECT_LE(card->geometry().right(), corpo->width());
    for (auto* b : corpo->findChildren<BotaoArredondado*>()) {
      const QRect r(b->mapTo(corpo, QPoint(0, 0)), b->size());
      EXPECT_LE(r.right(), corpo->width()) << qPrintable(b->text());
      EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << qPrintable(b->text());
    }
  }
  janela->resize(1366, 768);
  QCoreApplication::processEvents();
  tela->descricao()->setPlainText("A prensa desliga sozinha no meio do ensaio.");
  capturar("suporte");
  tela->descricao()->clear();

  // Keyboard only: the lists, the text, then Return on the send button.
  tela->categoria()->setFocus();
  QTest::keyClick(tela->categoria(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(tela->prioridade()->currentText(), "Alta");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), tela->descricao());
  QTest::keyClicks(tela->descricao(), "Leitura de carga oscila sem carga aplicada.");
  for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), tela->botao_enviar());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(esperar([&] { return !roteiro.pedidos().empty(); }));
  EXPECT_TRUE(roteiro.pedidos()[0].texto.startsWith("Chamado enviado com sucesso."))
      << qPrintable(roteiro.pedidos()[0].texto);
  ASSERT_EQ(nuvem.pedidos().size(), 1u);
  const auto corpo = nlohmann::json::parse(nuvem.pedidos()[0]["corpo"].get<std::string>());
  EXPECT_EQ(corpo["categoria"], "Software KDX Korva");
  EXPECT_EQ(corpo["prioridade"], "Alta");
  EXPECT_EQ(corpo["software"]["versao"], APP_VERSAO);
  EXPECT_EQ(tela->tabela()->topLevelItemCount(), 1);
  capturar("suporte_enviado");
  // The stacked cards' end at the smallest size.
  janela->resize(640, 440);
  QTest::qWait(50);
  tela->rolagem()->verticalScrollBar()->setValue(tela->rolagem()->verticalScrollBar()->maximum());
  teste::capturar(janela.get(), "suporte_fim", {QSize(640, 440)});
}

TEST_F(SuporteNaJanela, OTimerDeInicioReenviaOQueFicouPendente) {
  // A ticket left pending by an earlier run of the program.
  const QString pasta = caminhos::PASTA_DADOS() + "/" + suporte::PASTA_RELATOS;
  QDir().mkpath(pasta);
  const Json pendente = {{"id_relato", "SUP-20260102-080000-ABCDE"},
                         {"criado_em", "2026-01-02T08:00:00"},
                         {"problema", "Ficou na fila de ontem."},
                         {"envio", {{"status", "pendente"}, {"tentativas", 1}}}};
  ASSERT_TRUE(gravar_json_atomico(pasta + "/SUP-20260102-080000-ABCDE.json", pendente));
  TarefaPeriodica* tarefa = nullptr;
  for (TarefaPeriodica* t : janela->tarefas())
    if (t->nome() == "fila de suporte") tarefa = t;
  ASSERT_NE(tarefa, nullptr);
  EXPECT_EQ(tarefa->primeira_ms(), 3500);
  EXPECT_EQ(tarefa->periodo_ms(), 60000);
  ASSERT_TRUE(esperar([&] { return tarefa->execucoes() > 0; }, 8000));
  ASSERT_TRUE(esperar([&] {
    const auto j = ler_objeto_json(pasta + "/SUP-20260102-080000-ABCDE.json");
    return j && (*j)["envio"]["status"] == "enviado";
  }));
  const auto j = ler_objeto_json(pasta + "/SUP-20260102-080000-ABCDE.json");
  EXPECT_EQ((*j)["envio"]["tentativas"], 2);
  QFile::remove(pasta + "/SUP-20260102-080000-ABCDE.json");
}

TEST_F(SuporteNaJanela, VerificarAtualizacoesConsultaOServidorEMostraNaLinhaDaTela) {
  // The window tests point the update address at a closed port: the check fails, and says so on
  // the support screen's own line and in a dialog (the operator asked).
  teste::RoteiroDialogos roteiro;
  botao(janela->tela_inicio(), "SUPORTE KDX")->click();
  TelaSuporte* tela = janela->tela_suporte();
  QLabel* linha = tela->label_suporte_atualizacao();
  ASSERT_NE(linha, nullptr);
  botao(tela, "VERIFICAR ATUALIZAÇÕES")->click();
  EXPECT_EQ(linha->text(), "Verificando atualizações...");
  ASSERT_TRUE(esperar([&] { return linha->text() == "Servidor de atualizações indisponível."; }));
  EXPECT_EQ(linha->textFormat(), Qt::PlainText);
  ASSERT_TRUE(esperar([&] { return !roteiro.pedidos().empty(); }, 2000));
  EXPECT_TRUE(
      roteiro.pedidos().back().texto.startsWith("Não foi possível verificar atualizações agora."));
}

}  // namespace
}  // namespace korva
