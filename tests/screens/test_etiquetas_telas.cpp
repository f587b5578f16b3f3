// "ETIQUETA QR" through the real schedule and history screens, over a real database file and data
// folder: the label written, what a phone reads from its QR code, and the offer after a new
// scheduled sample.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>

#include "base/caminhos.h"
#include "reports/etiquetas.h"
#include "reports/ferramentas_pdf.h"
#include "screens/dialogo_amostra.h"
#include "screens/etiquetas_tela.h"
#include "screens/tela_agenda.h"
#include "screens/tela_historico.h"
#include "storage/agenda_amostras.h"
#include "storage/banco.h"
#include "storage/banco_teste.h"
#include "support/dialogos_teste.h"
#include "widgets/botao_arredondado.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

namespace aa = agenda_amostras;
using teste::RoteiroDialogos;

// First line of the text a QR code carries when it holds the sample's data itself; the tests tell
// that content from a bare address by this prefix.
const QString CABECALHO_TEXTO = QStringLiteral("KDX KORVA · AMOSTRA\n");

// Each test gets a database file of its own in pasta_. The screens receive an opener that only
// records the PDF's path in abertos_, and qr_aberto() takes that path out and decodes the page, so
// the checks run on the written file and not on what the screen says.
class EtiquetasTelas : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    aplicar_estilos();
    // Static, so the folder outlives this function: a plain local would be deleted on return and
    // leave the environment variable naming a folder that is gone.
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
  }
  void SetUp() override {
    ASSERT_TRUE(pasta_.isValid());
    banco::definir_caminho_banco(pasta_.filePath("kdx_ensaios.db"));
    banco::criar_banco();
    // The data folder is set once for the suite while the database is new for each test, so labels
    // left by the previous test are removed here.
    QDir(etiquetas::PASTA_ETIQUETAS()).removeRecursively();
  }
  void TearDown() override {
    // The path set in SetUp is replaced before pasta_ is destroyed with the fixture, so it does
    // not go on naming a deleted file.
    banco::definir_caminho_banco({});
    QApplication::closeAllWindows();
  }

  // The lambda reads abrir_responde_ at each call, so a test can change the answer after the
  // screen has already taken its opener. The path is recorded even when the answer is false.
  AbridorPdf abridor() {
    return [this](const QString& c) {
      abertos_ << c;
      return abrir_responde_;
    };
  }

  // Dates are relative to today, moulded yesterday and due in three days, so the sample is still
  // ahead of its date whatever day the tests run.
  long long programar(const QString& numero) {
    aa::EntradaAmostra e;
    e.tipo_amostra = "CP 10x20";
    e.numero_amostra = numero;
    e.cliente = "Construtora Ipê";
    e.data_moldagem = QDate::currentDate().addDays(-1).toString("dd/MM/yyyy");
    e.data_prevista = QDate::currentDate().addDays(3).toString("dd/MM/yyyy");
    e.resistencia_especificada = "30";
    return aa::salvar_amostra(e);
  }

  // Both columns are written on every call: leaving `ensaio` out also overwrites a link to a test
  // made earlier.
  void ligar(long long amostra, const QString& url, std::optional<long long> ensaio = {}) {
    sql::Conexao c = banco::conectar();
    c.preparar("UPDATE amostras_programadas SET public_url = ?1, ensaio_id = ?2 WHERE id = ?3")
        .vincular_todos(url, ensaio, amostra)
        .executar();
  }

  // The one label opened: checked by qpdf, and what zbar reads from it.
  QString qr_aberto() {
    EXPECT_EQ(abertos_.size(), 1);
    // EXPECT_EQ does not leave the function, and ASSERT_EQ cannot be used where a value is
    // returned, so this guard keeps takeFirst() off an empty list.
    if (abertos_.size() != 1) return {};
    // Taking the path out leaves the list empty, so the next label of the same test is again the
    // only one.
    const QString arquivo = abertos_.takeFirst();
    EXPECT_EQ(QFileInfo(arquivo).absolutePath(), QDir(etiquetas::PASTA_ETIQUETAS()).absolutePath());
    EXPECT_EQ(teste::executar("qpdf", {"--check", arquivo}).codigo, 0);
    return teste::ler_qr_pagina(arquivo, 1);
  }

  QTemporaryDir pasta_;
  QStringList abertos_;
  bool abrir_responde_ = true;
};

TEST_F(EtiquetasTelas, AgendaImprimeAEtiquetaDaAmostraSelecionada) {
  const long long id = programar("E-1");
  GanchosAgenda g;
  g.gerar_etiqueta = gerador_etiqueta_agenda(nullptr, abridor());
  TelaAgenda t(nullptr, std::move(g));
  struct Caso {
    QString url;
    // True when the code must hold the address and nothing else; false when the address is refused
    // and the sample's data goes in its place.
    bool sozinho;
  } casos[] = {{"https://korva.example/s/e1", true},
               {"http://korva.example/s/e1", false},
               {"javascript:alert(1)", false}};
  for (const Caso& c : casos) {
    ligar(id, c.url);
    // The row was changed straight in the database, so the list is loaded again and the sample
    // selected again before the click.
    t.carregar_agenda_amostras();
    ASSERT_TRUE(t.selecionar(id));
    RoteiroDialogos roteiro;
    t.botao_etiqueta()->click();
    EXPECT_TRUE(roteiro.pedidos().empty());
    const QString qr = qr_aberto();
    if (c.sozinho) {
      EXPECT_EQ(qr, c.url);
    } else {
      EXPECT_TRUE(qr.startsWith(CABECALHO_TEXTO)) << qr.toStdString();
      EXPECT_TRUE(qr.contains("\nIdentificação: E-1\n")) << qr.toStdString();
    }
  }

  // Nothing on the system shows PDFs: the operator learns where the label is.
  abrir_responde_ = false;
  // The sample is still selected from the last round; only the opener's answer has changed.
  RoteiroDialogos roteiro;
  t.botao_etiqueta()->click();
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Etiqueta gravada");
  EXPECT_TRUE(roteiro.pedidos()[0].texto.contains(
      QDir::toNativeSeparators(QDir(etiquetas::PASTA_ETIQUETAS()).absolutePath())));
}

TEST_F(EtiquetasTelas, NovaAmostraOfereceEAbreSuaEtiqueta) {
  // A sample already in the schedule: the label checked below must belong to the one saved by the
  // dialog, not to this one.
  programar("outra");
  DialogoAmostra d(nullptr, std::nullopt, gerador_etiqueta_agenda(nullptr, abridor()), {});
  d.show();
  // The space and the slash become underscores in the file name, giving Etiqueta_CP_10_3_, while
  // the QR text keeps the number as typed.
  d.campo_numero()->setText("CP 10/3");
  d.campo_prevista()->setText(QDate::currentDate().addDays(7).toString("dd/MM/yyyy"));
  RoteiroDialogos roteiro({1});  // "Sim"
  ASSERT_TRUE(d.salvar());
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_TRUE(roteiro.pedidos()[0].texto.endsWith("Deseja abrir o PDF para imprimir agora?"));
  ASSERT_EQ(abertos_.size(), 1);
  EXPECT_TRUE(QFileInfo(abertos_[0]).fileName().startsWith("Etiqueta_CP_10_3_"));
  const QString qr = qr_aberto();
  EXPECT_TRUE(qr.contains("\nIdentificação: CP 10/3\n")) << qr.toStdString();
  EXPECT_TRUE(qr.endsWith("\nStatus: PENDENTE\nResultado: aguardando ensaio")) << qr.toStdString();
}

TEST_F(EtiquetasTelas, HistoricoImprimeAEtiquetaDoEnsaioSelecionado) {
  RegistroSalvar r;
  r.ensaio.tipo_amostra = "CP 10x20";
  r.ensaio.numero_amostra = "CP1";
  r.ensaio.cliente = "Construtora Alfa";
  r.ensaio.data_moldagem = "01/02/2026";
  r.ensaio.data_ensaio = "01/03/2026";
  r.ensaio.resistencia_mpa = 25.37;
  const long long ensaio = banco::salvar_ensaio(r, {});

  // Declared empty before the hook because the lambda captures it by reference; it is filled
  // below, and the hook reads it only when the button is used.
  std::unique_ptr<TelaHistorico> tela;
  GanchosHistorico g;
  g.gerar_etiqueta = [&] {
    gerar_etiqueta_historico(
        tela.get(), [&] { return tela->obter_id_historico_selecionado(); }, abridor());
  };
  tela = std::make_unique<TelaHistorico>(nullptr, std::move(g));
  tela->recarregar();
  tela->tabela()->selectRow(tela->modelo()->linha_do_id(ensaio));

  RoteiroDialogos roteiro;
  tela->botao("ETIQUETA QR")->invoke();
  EXPECT_TRUE(roteiro.pedidos().empty());
  const QString qr = qr_aberto();
  EXPECT_TRUE(qr.startsWith(CABECALHO_TEXTO)) << qr.toStdString();
  EXPECT_TRUE(qr.contains("\nRompimento: 01/03/2026\n")) << qr.toStdString();
  EXPECT_TRUE(qr.endsWith("\nStatus: REALIZADO\nResultado: 25,37 MPa")) << qr.toStdString();

  // The schedule item this test realised lends its public address.
  ligar(programar("CP1"), "https://korva.example/s/cp1", ensaio);
  // The screen was not reloaded after the link was made, so the address has to be looked up when
  // the label is asked for.
  tela->botao("ETIQUETA QR")->invoke();
  EXPECT_EQ(qr_aberto(), "https://korva.example/s/cp1");

  // A test gone from the file.
  RoteiroDialogos falta;
  // The file was created for this test and holds one saved test, so id 999 matches nothing; the
  // operator gets a message and no PDF is opened.
  gerar_etiqueta_historico(
      nullptr, [] { return std::optional<long long>(999); }, abridor());
  ASSERT_EQ(falta.pedidos().size(), 1u);
  EXPECT_EQ(falta.pedidos()[0].titulo, "Etiqueta");
  EXPECT_EQ(falta.pedidos()[0].texto, "Ensaio não encontrado.");
  EXPECT_TRUE(abertos_.isEmpty());
}

}  // namespace
}  // namespace korva
