// The support screen through its real widgets (offscreen) over a real tickets folder, posting to
// the independent fake peer: choosing photos, the refusals, sending with and without a
// connection, the resend button, the history and its details, a damaged ticket file, the
// arrangement by width and the keyboard path.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "base/paleta.h"
#include "cloud/cliente_http.h"
#include "cloud/cofre_segredos.h"
#include "screens/tela_suporte.h"
#include "service/fila_suporte.h"
#include "service/suporte.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "support/nuvem_falsa.h"
#include "widgets/botao_arredondado.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

using teste::RoteiroDialogos;

// A secret store that keeps nothing: proteger and ler both return nullopt, so the support service
// under test runs with no stored secret to draw on.
class CofreNenhum final : public CofreSegredos {
 public:
  std::optional<std::string> proteger(const std::string&) override { return std::nullopt; }
  std::optional<std::string> ler(const std::string&) override { return std::nullopt; }
  void apagar(const std::string&) override {}
};

// Reads the colour from the label's palette, not from its style sheet. QColor::name() gives
// lower-case hex such as "#ab12cd", so it is raised to upper case before being compared with the
// COR_ constants.
QString cor(QLabel* l) { return l->palette().color(QPalette::WindowText).name().toUpper(); }

// Polls the condition while running the event loop, since results of background sends reach the
// widgets through events and a plain sleep would never see them. The condition is tested once more
// at the end, so one that turns true just as the time runs out still counts. On timeout it returns
// false, which callers turn into a failure with ASSERT_TRUE.
bool esperar(const std::function<bool()>& pronto, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!pronto() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(10);
  }
  return pronto();
}

class TelaSuporteTeste : public ::testing::Test {
 protected:
  // Builds the screen on hooks that stand in for the rest of the program: fixed company and
  // equipment profiles, a device that is offline and a scripted photo picker. The endpoint is
  // written to the configuration file before the screen exists. If the fake peer did not start,
  // the fatal assertion leaves tela null and the test body is skipped.
  void SetUp() override {
    aplicar_estilos();
    ASSERT_TRUE(nuvem.ok());
    apontar(nuvem.url_base() + "/suporte/v1/chamados");
    GanchosSuporte g;
    g.servico = &servico;
    g.fila = &fila;
    g.versao_app = "1.2.3";
    g.perfil_empresa = [] {
      return Json{{"nome_fantasia", "Concreteira <b>Forte</b>"}, {"cnpj", "11.222.333/0001-81"}};
    };
    g.perfil_equipamento = [] { return Json{{"modelo", "TRV 100t"}, {"numero_serie", "S-42"}}; };
    g.equipamento_online = [] { return false; };
    g.dispositivo = [] { return QStringLiteral("N1500LC"); };
    // Takes the place of the file dialog. Each opening leaves its title in titulos_dialogo, so an
    // empty list proves that the picker was never opened.
    g.escolher_fotos = [this](QWidget*, const QString& titulo, const QString&) {
      titulos_dialogo << titulo;
      return proximos_arquivos;
    };
    tela = std::make_unique<TelaSuporte>(nullptr, std::move(g));
    tela->resize(1366, 768);
    tela->show();
    QCoreApplication::processEvents();
  }
  // Stops the queue before the screen goes. Members are destroyed in reverse order of declaration,
  // so without this the screen would be destroyed first, ahead of the queue it was given.
  // Resetting a null tela is harmless when SetUp ended early.
  void TearDown() override {
    fila.parar();
    tela.reset();
  }

  // Rewrites the whole service configuration with a single endpoint. A test may call it again to
  // move the service to another address without rebuilding it. A failed ASSERT here returns from
  // this function, not from the caller.
  void apontar(const QString& url) {
    QFile f(servico.caminho_config());
    QDir().mkpath(dados.path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(Json{{"endpoint_api", url.toStdString()}}.dump(2)));
  }
  // Writes a file of the given size filled with 'x', so just its name and size resemble a photo.
  // It uses EXPECT because a function that returns a value cannot use the fatal ASSERT macros.
  QString foto(const QString& nome, qint64 bytes = 300000) {
    QFile f(fontes.filePath(nome));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
    return f.fileName();
  }
  // Sets what the picker hook will return, then runs the screen's own choosing code, so the limit,
  // duplicate and size rules are the real ones.
  void escolher(const QStringList& arquivos) {
    proximos_arquivos = arquivos;
    tela->escolher_fotos();
  }
  // Text of one history column from the top row down. Comparing the whole list checks the number
  // and order of rows as well as their content.
  QStringList coluna(int c) const {
    QStringList r;
    for (int i = 0; i < tela->tabela()->topLevelItemCount(); ++i)
      r << tela->tabela()->topLevelItem(i)->text(c);
    return r;
  }
  // Listens without naming a port, so the system picks a free one, and notes its number. The
  // server closes as it leaves scope, and a later connection to that port finds nobody listening.
  static int porta_fechada() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
  }

  // Declaration order is construction order and matters here: the CA variable comes before the
  // peer and the transport, and the folder, store, service and queue follow in the order in which
  // each is passed to the next.
  teste::VariavelAmbiente ca{http::VARIAVEL_CA, teste::certificados_teste().ca};
  teste::NuvemFalsa nuvem;
  QTemporaryDir dados, fontes;
  CofreNenhum cofre;
  suporte::ServicoSuporte servico{dados.path(), http::transporte_padrao(), cofre};
  suporte::FilaSuporte fila{servico};
  std::unique_ptr<TelaSuporte> tela;
  QStringList proximos_arquivos, titulos_dialogo;
};

TEST_F(TelaSuporteTeste, EscolhaDeFotos) {
  RoteiroDialogos roteiro;
  const QStringList cinco = {foto("1.jpg"), foto("2.png"), foto("3.webp"), foto("4.jpg"),
                             foto("5.jpg")};
  escolher(cinco);
  // Five files are offered and the first three kept, in the order chosen. The dialog title says 3
  // because nothing was held yet.
  EXPECT_EQ(tela->anexos_suporte_selecionados(), cinco.mid(0, 3));
  EXPECT_EQ(titulos_dialogo.last(), "Selecionar até 3 foto(s)");
  EXPECT_EQ(tela->label_fotos()->text(), "1.jpg (0,3 MB) • 2.png (0,3 MB) • 3.webp (0,3 MB)");
  EXPECT_EQ(cor(tela->label_fotos()), COR_TEXTO);

  // With three chosen only the limit message is shown.
  titulos_dialogo.clear();
  escolher({cinco[3]});
  EXPECT_TRUE(titulos_dialogo.isEmpty());
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].texto, "Limite de 3 fotos atingido.");

  tela->limpar_fotos();
  EXPECT_EQ(tela->label_fotos()->text(), "Nenhuma foto anexada.");
  escolher({cinco[0], cinco[1]});
  // Two photos are held, so one place is left. The repeated cinco[1] does not use it up, cinco[3]
  // takes it and cinco[4] is dropped.
  escolher({cinco[1], cinco[3], cinco[4]});  // one already chosen, then only room for one
  EXPECT_EQ(tela->anexos_suporte_selecionados(), (QStringList{cinco[0], cinco[1], cinco[3]}));

  // A photo too large refuses the whole new choice.
  tela->limpar_fotos();
  escolher({cinco[0]});
  // The file is one byte over the limit. The valid cinco[1] chosen with it is refused too, while
  // cinco[0] from the earlier choice stays.
  escolher({foto("grande.jpg", suporte::MAX_BYTES_POR_ANEXO + 1), cinco[1]});
  EXPECT_EQ(tela->anexos_suporte_selecionados(), QStringList{cinco[0]});
  EXPECT_EQ(roteiro.pedidos().back().titulo, "Anexos");
  EXPECT_EQ(roteiro.pedidos().back().texto, "Cada foto pode ter no máximo 4 MB.");
}

TEST_F(TelaSuporteTeste, DescricaoCurtaAvisaENaoCriaNada) {
  RoteiroDialogos roteiro;
  // Twelve characters as typed but nine once the outer spaces are trimmed, so a check on the raw
  // length would count three too many. The refusal must leave the text as typed, save no ticket
  // and post nothing.
  tela->descricao()->setPlainText("  123456789 ");
  tela->enviar_relato();
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Relatar um problema");
  EXPECT_EQ(roteiro.pedidos()[0].texto, "Descreva o problema com um pouco mais de detalhes.");
  EXPECT_EQ(tela->descricao()->toPlainText(), "  123456789 ");
  EXPECT_TRUE(servico.listar_relatos().resumos.empty());
  EXPECT_TRUE(nuvem.pedidos().empty());
}

TEST_F(TelaSuporteTeste, SemConexaoVaiParaAFilaEReenviarEnviaDepois) {
  RoteiroDialogos roteiro;
  apontar(QStringLiteral("https://127.0.0.1:%1/suporte/v1/chamados").arg(porta_fechada()));
  tela->descricao()->setPlainText("O indicador não responde desde hoje cedo.");
  escolher({foto("painel.jpg")});
  tela->enviar_relato();
  // enviar_relato returns while the send is still under way. The disabled button marks that state,
  // and its being enabled again is what the test waits for.
  EXPECT_FALSE(tela->botao_enviar()->isEnabled());
  EXPECT_TRUE(tela->label_status()->text().startsWith("Enviando SUP-"));
  ASSERT_TRUE(esperar([&] { return tela->botao_enviar()->isEnabled(); }));
  EXPECT_EQ(tela->label_status()->text(),
            "Sem conexão com o suporte. Chamado salvo na fila e será enviado automaticamente.");
  EXPECT_EQ(cor(tela->label_status()), COR_LARANJA);
  // The form is emptied although the send failed, because the ticket and its photo are already in
  // the saved queue.
  EXPECT_TRUE(tela->descricao()->toPlainText().isEmpty());
  EXPECT_TRUE(tela->anexos_suporte_selecionados().isEmpty());
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Suporte KDX Korva");
  EXPECT_TRUE(roteiro.pedidos()[0].texto.startsWith("O chamado foi salvo com segurança"));
  EXPECT_EQ(coluna(0), QStringList{"PENDENTE"});
  EXPECT_EQ(coluna(4), QStringList{"TRV 100t · Série S-42"});
  EXPECT_EQ(coluna(5), QStringList{"1"});
  EXPECT_EQ(tela->label_fila()->text(), "FILA DE ENVIO\n1 pendente(s)");
  EXPECT_EQ(cor(tela->label_fila()), COR_LARANJA);
  EXPECT_EQ(tela->label_resumo_historico()->text(),
            "1 chamado(s) · 1 pendente(s) na fila automática");

  // The same service and queue now find the peer, so the resend must pick up the new address from
  // the configuration file.
  apontar(nuvem.url_base() + "/suporte/v1/chamados");
  tela->botao_reenviar()->click();
  EXPECT_EQ(tela->label_status()->text(), "Tentando reenviar 1 chamado(s) pendente(s)...");
  tela->processar_fila_suporte_background(false);  // refused while the pass runs
  ASSERT_TRUE(esperar([&] { return !tela->fila_suporte_em_processamento(); }));
  EXPECT_EQ(tela->label_status()->text(), "1 chamado(s) pendente(s) enviado(s) agora.");
  EXPECT_EQ(cor(tela->label_status()), COR_VERDE);
  EXPECT_EQ(coluna(0), QStringList{"ENVIADO"});
  EXPECT_EQ(cor(tela->label_fila()), COR_VERDE);
  // A single request shows that the call refused during the pass did not post the ticket a second
  // time.
  EXPECT_EQ(nuvem.pedidos().size(), 1u);
}

TEST_F(TelaSuporteTeste, DetalhesEArquivoDanificado) {
  RoteiroDialogos roteiro;
  // The history is still empty, so there is no row to select and a message appears instead of the
  // details.
  tela->ver_detalhes();
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].texto, "Selecione um chamado.");

  tela->descricao()->setPlainText("Laudo sai com a <i>data</i> errada.");
  tela->enviar_relato();
  ASSERT_TRUE(esperar([&] { return tela->botao_enviar()->isEnabled(); }));
  EXPECT_TRUE(tela->label_status()->text().startsWith("✓ SUP-"));
  EXPECT_TRUE(
      roteiro.pedidos().back().texto.startsWith("Chamado enviado com sucesso.\n\nProtocolo: SUP-"));

  // JSON cut off in the middle of a string, as an interrupted write would leave it. The file is
  // closed before the reload so that its bytes are on disk.
  QFile rasgado(servico.pasta_relatos() + "/SUP-20260101-000000-AAAAA.json");
  ASSERT_TRUE(rasgado.open(QIODevice::WriteOnly));
  rasgado.write("{\"id_relato\": \"SUP-2026");
  rasgado.close();
  tela->carregar_historico_suporte();
  // The damaged file gets a row of its own, but the summary counts it apart: one ticket and one
  // unreadable file, not two tickets.
  EXPECT_EQ(coluna(0), (QStringList{"ENVIADO", "ILEGÍVEL"}));
  EXPECT_EQ(tela->label_resumo_historico()->text(),
            "1 chamado(s) · 0 pendente(s) na fila automática · 1 arquivo(s) ilegível(is)");

  // Opening the damaged row must give an error that names the file, and no details window.
  tela->tabela()->setCurrentItem(tela->tabela()->topLevelItem(1));
  tela->ver_detalhes();
  EXPECT_EQ(roteiro.pedidos().back().tipo, TipoDialogo::Erro);
  EXPECT_TRUE(roteiro.pedidos().back().texto.contains("SUP-20260101-000000-AAAAA.json"));
  EXPECT_EQ(tela->dialogo_detalhes(), nullptr);

  tela->tabela()->setCurrentItem(tela->tabela()->topLevelItem(0));
  tela->ver_detalhes();
  QDialog* d = tela->dialogo_detalhes();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->windowTitle().startsWith("KDX Korva · SUP-"));
  EXPECT_EQ(d->size(), QSize(760, 560));
  const QString corpo = d->findChild<QPlainTextEdit*>("texto_detalhes")->toPlainText();
  EXPECT_TRUE(corpo.contains("PROBLEMA\nLaudo sai com a <i>data</i> errada.\n\n"))
      << qPrintable(corpo);
  EXPECT_TRUE(corpo.contains("FOTOS ANEXADAS\nNenhuma")) << qPrintable(corpo);
  EXPECT_TRUE(corpo.contains("Tentativas: 1")) << qPrintable(corpo);
  // Plain text on every label keeps markup typed by a user from being rendered, just as the <i>
  // tags above appear literally in the body.
  for (QLabel* l : d->findChildren<QLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText);
  teste::capturar(d, "suporte_detalhes", {QSize(760, 560), QSize(560, 420)});
  // Escape closes it; the keyboard gets back to the table, where Return opens it again.
  const QPointer<QDialog> aberto(d);
  QTest::keyClick(d, Qt::Key_Escape);
  // The QPointer becomes null when the dialog is destroyed, so this waits for its deletion and not
  // merely for it to be hidden.
  ASSERT_TRUE(esperar([&] { return aberto.isNull(); }, 2000));
  tela->tabela()->setFocus();
  QTest::keyClick(tela->tabela(), Qt::Key_Return);
  ASSERT_NE(tela->dialogo_detalhes(), nullptr);
  tela->dialogo_detalhes()->close();
}

TEST_F(TelaSuporteTeste, DadosAnexadosComoTextoSimples) {
  // The company name carries tags that must show as typed. The profiles hold no e-mail and no
  // certificate, which brings out the fallback texts.
  EXPECT_EQ(tela->bloco_empresa()->text(),
            "EMPRESA\nConcreteira <b>Forte</b>\n11.222.333/0001-81\nE-mail não cadastrado");
  EXPECT_EQ(tela->bloco_empresa()->textFormat(), Qt::PlainText);
  EXPECT_EQ(tela->bloco_equipamento()->text(),
            "EQUIPAMENTO\nTRV 100t · Série S-42\nCertificado: Sem certificado informado");
  EXPECT_EQ(tela->bloco_software()->text(),
            "SOFTWARE\nKDX Korva v1.2.3\nStatus: OFFLINE\nComunicação: N1500LC");
  EXPECT_EQ(tela->label_suporte_atualizacao()->text(), "Versão instalada: 1.2.3");
  EXPECT_EQ(tela->label_fila()->text(), "FILA DE ENVIO\n0 pendente(s)");
}

TEST_F(TelaSuporteTeste, CursorDaDescricaoEmAmareloComFoco) {
  // Counts the pixels that match the yellow exactly; blended edge pixels are left out. With the
  // focus elsewhere the count must be zero, so whatever yellow appears later comes from focusing
  // and typing. The later check is a lower bound because the cursor's size depends on the font.
  auto amarelos = [this] {
    const QImage img = tela->descricao()->viewport()->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) == QColor(COR_AMARELO)) ++n;
    return n;
  };
  tela->activateWindow();
  tela->categoria()->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(amarelos(), 0);
  tela->descricao()->setFocus();
  QTest::keyClicks(tela->descricao(), "abc");
  EXPECT_GT(amarelos(), 10);
}

TEST_F(TelaSuporteTeste, LadoALadoSoComAoMenos920DeLargura) {
  // The layout depends on the width of the scroll viewport, not of the window. Adding this
  // difference to the wanted width puts the viewport at exactly 919 or 920, on either side of the
  // switch, and the ASSERT in the loop confirms it.
  const int margem = tela->width() - tela->rolagem()->viewport()->width();
  for (const auto& [largura, lado] : {std::pair{919, false}, std::pair{920, true}}) {
    tela->resize(largura + margem, 700);
    QCoreApplication::processEvents();
    ASSERT_EQ(tela->rolagem()->viewport()->width(), largura);
    EXPECT_EQ(tela->lado_a_lado(), lado) << largura;
    // Cards side by side share the same top; stacked cards do not. This checks the real geometry
    // as well as the flag.
    const bool mesmo_topo = tela->card_chamado()->y() == tela->card_dados()->y();
    EXPECT_EQ(mesmo_topo, lado) << largura;
  }
}

TEST_F(TelaSuporteTeste, CaminhoDoTecladoAteOEnvio) {
  RoteiroDialogos roteiro;
  tela->activateWindow();
  tela->categoria()->setFocus();
  QTest::keyClick(tela->categoria(), Qt::Key_Down);
  EXPECT_EQ(tela->categoria()->currentText(), "Software KDX Korva");
  // Keys go to whichever widget holds the focus, not to a named one, so a break in the tab order
  // shows up at the next check.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), tela->prioridade());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), tela->descricao());
  QTest::keyClicks(tela->descricao(), "Tela congela ao gerar o laudo.");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // Tab leaves the text
  EXPECT_EQ(QApplication::focusWidget(), tela->botao_anexar());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // LIMPAR
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), tela->botao_enviar());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // The first dialog appears when the send has finished, so its arrival serves as the signal here.
  ASSERT_TRUE(esperar([&] { return !roteiro.pedidos().empty(); }));
  EXPECT_TRUE(roteiro.pedidos()[0].texto.startsWith("Chamado enviado com sucesso."));
  const auto chamados = nuvem.pedidos();
  ASSERT_EQ(chamados.size(), 1u);
  // The peer records the request body as a string inside its own JSON, hence the second parse.
  const auto corpo = nlohmann::json::parse(chamados[0]["corpo"].get<std::string>());
  EXPECT_EQ(corpo["categoria"], "Software KDX Korva");
  EXPECT_EQ(corpo["problema"], "Tela congela ao gerar o laudo.");
  EXPECT_EQ(coluna(0), QStringList{"ENVIADO"});
}

}  // namespace
}  // namespace korva
