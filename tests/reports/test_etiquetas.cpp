// Sample labels written to a real data folder and read back with poppler, qpdf and zbar: the page
// size, the fields a person reads and the exact text a phone gets from the QR code.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "base/caminhos.h"
#include "ferramentas_pdf.h"
#include "reports/etiquetas.h"

namespace korva::etiquetas {
namespace {

using teste::executar;
using teste::info_pdf;
using teste::texto_pdf;

// Each test starts without the label folder, while the data folder above it is shared by the whole
// suite. A new test can therefore count only on the labels it writes itself.
class Etiquetas : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static so that the folder outlives this function: a plain local would be deleted on return
    // and leave the variable pointing at a path that is gone.
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
  }
  void SetUp() override { QDir(PASTA_ETIQUETAS()).removeRecursively(); }
};

// The tests change single fields of their own copy. The slash and the space in the number exercise
// the file name, the accents exercise UTF-8 in both the page and the QR code, and the two dates
// are 28 days apart.
agenda_amostras::ItemAgenda item_exemplo() {
  agenda_amostras::ItemAgenda i;
  i.numero_amostra = QStringLiteral("CP 10/2");
  i.tipo_amostra = QStringLiteral("CP 10x20");
  i.cliente = QStringLiteral("Construtora Ipê");
  i.obra = QStringLiteral("Edifício Aurora");
  i.lote_traco = QStringLiteral("L-07");
  i.numero_nf = QStringLiteral("4512");
  i.data_moldagem = QStringLiteral("01/12/2026");
  i.data_prevista = QStringLiteral("29/12/2026");
  i.resistencia_especificada = 30;
  i.status_exibicao = QStringLiteral("PENDENTE");
  return i;
}

TEST_F(Etiquetas, PaginaDeEtiquetaLidaDeVolta) {
  const QString arquivo = gerar_etiqueta(amostra_de_item(item_exemplo()));
  EXPECT_TRUE(QFileInfo(arquivo).isAbsolute());
  EXPECT_EQ(QFileInfo(arquivo).absolutePath(), QDir(PASTA_ETIQUETAS()).absolutePath());
  // Only the start of the name is compared because the part after it is a time stamp. The space
  // and the slash of "CP 10/2" have both become underscores.
  EXPECT_TRUE(QFileInfo(arquivo).fileName().startsWith(QStringLiteral("Etiqueta_CP_10_2_")));
  EXPECT_EQ(executar(QStringLiteral("qpdf"), {"--check", arquivo}).codigo, 0);
  EXPECT_EQ(info_pdf(arquivo, QStringLiteral("Pages")), QStringLiteral("1"));
  // 90 x 50 mm; the PDF writer keeps page sizes in whole points.
  const QStringList tamanho = info_pdf(arquivo, QStringLiteral("Page size")).split(' ');
  // The text has the form "255 x 142 pts", so the width is item 0, the "x" item 1 and the height
  // item 2. The size must be checked before these are indexed.
  ASSERT_GE(tamanho.size(), 3);
  // 90 mm is 255.12 points and 50 mm is 141.73, so rounding to 255 and 142 stays inside the half
  // point allowed.
  EXPECT_NEAR(tamanho[0].toDouble(), 90 * 72.0 / 25.4, 0.5);
  EXPECT_NEAR(tamanho[2].toDouble(), 50 * 72.0 / 25.4, 0.5);
  EXPECT_EQ(info_pdf(arquivo, QStringLiteral("Title")), QStringLiteral("Etiqueta CP 10/2"));
  EXPECT_EQ(info_pdf(arquivo, QStringLiteral("Author")), QStringLiteral("KDX Korva"));
  // Runs of blanks and line breaks become one space, so a phrase is found wherever the page layout
  // breaks it.
  const QString texto = texto_pdf(arquivo).simplified();
  for (const char* esperado :
       {"KDX KORVA", "CP 10/2", "CLIENTE", "Construtora Ipê", "OBRA", "Edifício Aurora", "TIPO",
        "CP 10x20", "LOTE / Nº DA NF", "L-07 · NF 4512", "Moldagem: 01/12/2026",
        "Rompimento: 29/12/2026", "Fck/Fpk: 30,00 MPa"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado;
  // The expected text is built again from the same item, so this compares the code on the page
  // with conteudo_qr; the wording itself is pinned by the next test.
  EXPECT_EQ(teste::ler_qr_pagina(arquivo, 1), conteudo_qr(amostra_de_item(item_exemplo())));
  // A label printer's resolution too.
  QTemporaryDir pasta;
  const QString png = teste::renderizar_pagina(arquivo, 1, pasta.path(), 300);
  QString lido = executar(QStringLiteral("zbarimg"), {"--raw", "-q", png}).texto;
  // zbarimg ends its output with a line break of its own. Only that one character goes; trimming
  // more would hide a difference at the end of the QR text.
  lido.chop(lido.endsWith('\n') ? 1 : 0);
  EXPECT_EQ(lido, conteudo_qr(amostra_de_item(item_exemplo())));
  teste::capturar_pdf(arquivo, QStringLiteral("etiqueta"));
}

TEST_F(Etiquetas, TextoDoQrDeAmostraProgramadaEDeEnsaioRealizado) {
  agenda_amostras::ItemAgenda i = item_exemplo();
  i.resistencia_especificada = 0;  // zero means none in the QR text
  i.lote_traco.clear();
  i.status_exibicao.clear();
  // The whole text is compared, so the order of the lines counts too. The cleared batch becomes
  // "-", the cleared status becomes PENDENTE, and a sample with no test yet says that it awaits
  // one.
  EXPECT_EQ(conteudo_qr(amostra_de_item(i)),
            QStringLiteral("KDX KORVA · AMOSTRA\nIdentificação: CP 10/2\nTipo: CP 10x20\n"
                           "Cliente: Construtora Ipê\nObra: Edifício Aurora\nLote: -\n"
                           "Nº da NF: 4512\nMoldagem: 01/12/2026\nRompimento: 29/12/2026\n"
                           "Fck/Fpk: - MPa\nStatus: PENDENTE\nResultado: aguardando ensaio"));
  // Zero still prints as 0,00 on the label itself; the batch shows "-" beside the invoice.
  const QString arquivo = gerar_etiqueta(amostra_de_item(i));
  const QString texto = texto_pdf(arquivo).simplified();
  EXPECT_TRUE(texto.contains(QStringLiteral("Fck/Fpk: 0,00 MPa"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("- · NF 4512"))) << texto.toStdString();

  // A finished test takes another route into the same text: its test date fills the Rompimento
  // line, the status reads REALIZADO and 31.456 is rounded to 31,46. Using endsWith also fixes the
  // result as the last line.
  RegistroEnsaio e;
  e.numero_amostra = QStringLiteral("CP-9");
  e.data_ensaio = QStringLiteral("05/01/2027");
  e.resistencia_mpa = 31.456;
  const QString qr = conteudo_qr(amostra_de_ensaio(e));
  EXPECT_TRUE(qr.contains(QStringLiteral("\nRompimento: 05/01/2027\n")));
  EXPECT_TRUE(qr.endsWith(QStringLiteral("\nStatus: REALIZADO\nResultado: 31,46 MPa")));

  // The cloud's keys fill what the local ones leave empty.
  const Json nuvem = {{"sample_code", "N-1"}, {"expected_strength_mpa", 25}, {"status", "HOJE"}};
  // This JSON goes straight to conteudo_qr, without amostra_de_item or amostra_de_ensaio to give
  // it the local keys first.
  const QString qr_nuvem = conteudo_qr(nuvem);
  EXPECT_TRUE(qr_nuvem.contains(QStringLiteral("Identificação: N-1\n")));
  EXPECT_TRUE(qr_nuvem.contains(QStringLiteral("Fck/Fpk: 25,00 MPa\nStatus: HOJE")));
}

TEST_F(Etiquetas, SoEnderecoHttpsCurtoVaiSozinhoNoQr) {
  // The prefix has 24 characters and the filler 290, 314 in all, enough to cut addresses on both
  // sides of the limit: 300 characters still go alone, 301 do not.
  const QString longo = QStringLiteral("https://korva.example/a/") + QString(290, 'x');
  struct Caso {
    QString url;
    bool sozinho;
  } casos[] = {
      {QStringLiteral("  https://korva.example/amostras/abc123  "), true},
      {QStringLiteral("HTTPS://korva.example/a"), true},
      {longo.left(300), true},
      {longo.left(301), false},
      {QStringLiteral("http://korva.example/amostras/abc123"), false},
      {QStringLiteral("javascript:alert(1)"), false},
      {QStringLiteral("https://korva.example/a b"), false},
      {QStringLiteral("https://"), false},
      {QStringLiteral("ftp://korva.example/x"), false},
  };
  // An accepted address replaces the whole text, trimmed at the ends but otherwise unchanged,
  // capitals included. A refused one raises no error: the QR code falls back to the sample's text.
  for (const Caso& c : casos) {
    agenda_amostras::ItemAgenda i = item_exemplo();
    i.public_url = c.url;
    const QString qr = conteudo_qr(amostra_de_item(i));
    if (c.sozinho)
      EXPECT_EQ(qr, c.url.trimmed()) << c.url.toStdString();
    else
      EXPECT_TRUE(qr.startsWith(QStringLiteral("KDX KORVA · AMOSTRA\n"))) << c.url.toStdString();
  }
  // What a phone reads: the address alone, while the printed fields keep the local data.
  agenda_amostras::ItemAgenda i = item_exemplo();
  i.public_url = QStringLiteral("https://korva.example/amostras/abc123");
  const QString arquivo = gerar_etiqueta(amostra_de_item(i));
  EXPECT_EQ(teste::ler_qr_pagina(arquivo, 1), i.public_url);
  EXPECT_TRUE(texto_pdf(arquivo).contains(QStringLiteral("Construtora Ipê")));
  i.public_url = QStringLiteral("javascript:alert(1)");
  EXPECT_TRUE(teste::ler_qr_pagina(gerar_etiqueta(amostra_de_item(i)), 1)
                  .startsWith(QStringLiteral("KDX KORVA · AMOSTRA\n")));
}

TEST_F(Etiquetas, NomeDoArquivoEIdentificacaoLonga) {
  // The stamp is passed in, so the complete names can be compared.
  const QString c = QStringLiteral("20270103_101500");
  EXPECT_EQ(nome_arquivo(QStringLiteral("CP 10/2"), c), "Etiqueta_CP_10_2_" + c + ".pdf");
  EXPECT_EQ(nome_arquivo(QStringLiteral("#%&/"), c), "Etiqueta_amostra_" + c + ".pdf");
  EXPECT_EQ(nome_arquivo(QStringLiteral(""), c), "Etiqueta_amostra_" + c + ".pdf");
  // The run "çã" turns into a single underscore, and the dots and underscores at both ends are
  // dropped, while the hyphen stays. When nothing is left after this, as with "#%&/", the name
  // falls back to "amostra".
  EXPECT_EQ(nome_arquivo(QStringLiteral("._Ação-1._"), c), "Etiqueta_A_o-1_" + c + ".pdf");

  agenda_amostras::ItemAgenda i = item_exemplo();
  i.numero_amostra = QStringLiteral("AMOSTRA-123456789-ABCDEFGHIJKL");  // 30 characters
  QTemporaryDir pasta;
  const QString destino = pasta.path() + "/etiqueta.pdf";
  // A destination given by the caller is used and returned as it stands, without the label folder
  // or a stamped name.
  EXPECT_EQ(gerar_etiqueta(amostra_de_item(i), destino), destino);
  const auto paginas = teste::palavras_pdf(destino);
  ASSERT_EQ(paginas.size(), 1u);
  // Without this flag the test would pass with no shortened word on the page, since the loop would
  // then check nothing.
  bool cortado = false;
  for (const auto& w : paginas[0].palavras)
    if (w.texto.endsWith(QStringLiteral("...")) && w.texto.startsWith(QStringLiteral("AMOSTRA"))) {
      cortado = true;
      // Word positions are in points from the left edge. The field is 44 mm wide and ends at 83
      // mm, so the shortened number must lie between 39 mm (110.6 points) and 83 mm (235.3
      // points), with half a point to spare.
      EXPECT_LE(w.x1, 83 * 72.0 / 25.4 + 0.5);
      EXPECT_GE(w.x0, (83 - 44) * 72.0 / 25.4 - 0.5);
    }
  EXPECT_TRUE(cortado);
}

}  // namespace
}  // namespace korva::etiquetas
