// The page-layout layer on real files read back by poppler and qpdf: page breaks between table
// rows with the header repeated, groups kept on one page, the per-page callback, the document
// information, embedded font subsets and lossless images.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "ferramentas_pdf.h"
#include "reports/documento_pdf.h"

namespace korva::pdf {
namespace {

using teste::executar;
using teste::info_pdf;
using teste::texto_pdf;

// The leading follows the size at 1.25 times, so 8 pt text takes 10 pt a line and 10 pt text takes
// 12.5 pt. The page-break tests below count on these heights.
Estilo estilo_texto(double tamanho = 8) {
  Estilo e;
  e.tamanho = tamanho;
  e.entrelinha = tamanho * 1.25;
  return e;
}

// Called for each page with its own number. The text ends 18 mm from the right edge and sits 9 mm
// above the bottom, inside the margin that the body leaves free.
void rodape(QPainter& p, const InfoPagina& info) {
  desenhar_texto(p, QStringLiteral("Rodapé página %1").arg(info.numero),
                 QStringLiteral("Helvetica"), 7, Qt::black,
                 QPointF(info.largura - mm(18), info.altura - mm(9)), Alinhamento::direita);
}

TEST(DocumentoPdf, TabelaLongaRepeteCabecalhoEQuebraEntreLinhas) {
  QTemporaryDir pasta;
  const QString arquivo = pasta.filePath("lista.pdf");
  DocumentoPdf doc;
  doc.definir_titulo(QStringLiteral("REL-2026-000001 - Lista Ção"));
  doc.definir_autor(QStringLiteral("Laboratório Ênfase & Cia"));
  doc.definir_desenhador_pagina(rodape);
  // The markup serves two later checks: the entity must come back as a plain "&", and the bold run
  // is what brings the Bold face into a file whose other texts are all regular.
  doc.adicionar(paragrafo(QStringLiteral("<b>Amostra 3:</b> texto &amp; mais"), estilo_texto(10)));
  Tabela t;
  // 30 + 60 + 84 = 174 mm, the full width of an A4 page between side margins of 18 mm.
  t.larguras_mm = {30, 60, 84};
  t.linhas_cabecalho = 1;
  t.grade_pt = 0.4;
  t.fundos_alternados = {Qt::white, QColor(0xF7, 0xF7, 0xF7)};
  t.linhas.push_back({celula("Coluna A", estilo_texto()), celula("Coluna B", estilo_texto()),
                      celula("Coluna C", estilo_texto())});
  for (int i = 1; i <= 150; ++i) {
    // Padded to three digits so that no row's text is part of another's: "Linha 1" would also be
    // found in "Linha 10", and the count of one per row would fail.
    const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    t.linhas.push_back({celula("Linha " + n, estilo_texto()), celula("valor " + n, estilo_texto()),
                        celula(QStringLiteral("fim%1").arg(n), estilo_texto())});
  }
  doc.adicionar(tabela(std::move(t)));
  const int paginas = doc.gerar(arquivo);
  // 150 rows of at least 10 pt need 1500 pt, and two pages offer about 1480 pt (261 mm each), so
  // the table must reach a third page.
  ASSERT_GE(paginas, 3);

  // A tool that cannot start, crashes or times out leaves the code at -1, so this fails then too
  // instead of passing unnoticed.
  EXPECT_EQ(executar("qpdf", {"--check", arquivo}).codigo, 0);
  EXPECT_EQ(info_pdf(arquivo, "Pages"), QString::number(paginas));
  EXPECT_EQ(info_pdf(arquivo, "Title"), QStringLiteral("REL-2026-000001 - Lista Ção"));
  EXPECT_EQ(info_pdf(arquivo, "Author"), QStringLiteral("Laboratório Ênfase & Cia"));
  EXPECT_TRUE(info_pdf(arquivo, "Page size").startsWith("595"))
      << info_pdf(arquivo, "Page size").toStdString();
  EXPECT_TRUE(info_pdf(arquivo, "Page size").contains("A4"));

  EXPECT_TRUE(texto_pdf(arquivo, 1).contains(QStringLiteral("Amostra 3: texto & mais")));
  // Every row exactly once, in order, across the pages; the header on top of every page.
  QString todas;
  for (int pg = 1; pg <= paginas; ++pg) {
    const QString texto = texto_pdf(arquivo, pg);
    SCOPED_TRACE(pg);
    EXPECT_EQ(texto.count(QStringLiteral("Coluna A")), 1);
    EXPECT_TRUE(texto.contains(QStringLiteral("Rodapé página %1").arg(pg)));
    todas += texto;
  }
  // The search can start at 0 because the paragraph and the header come before the first row. A
  // lost row gives -1 and fails here as well as in the count.
  qsizetype pos = 0;
  for (int i = 1; i <= 150; ++i) {
    const QString n = QStringLiteral("Linha %1").arg(i, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(todas.count(n), 1) << n.toStdString();
    const qsizetype aqui = todas.indexOf(n);
    EXPECT_GT(aqui, pos) << n.toStdString();
    pos = aqui;
  }

  // Standard font names, served by the metric-compatible face, embedded. Only the glyphs used
  // go in (the file stays far below the size of the two faces, about 80 KB each as compact
  // outlines).
  const QString fontes = executar("pdffonts", {arquivo}).texto;
  EXPECT_TRUE(fontes.contains(QStringLiteral("NimbusSans-Regular"))) << fontes.toStdString();
  EXPECT_TRUE(fontes.contains(QStringLiteral("NimbusSans-Bold"))) << fontes.toStdString();
  // The first two lines of pdffonts are the column names and the dashes under them. In the rest,
  // the column after the encoding says whether the font is embedded.
  for (const QString& linha : fontes.split('\n').mid(2)) {
    if (linha.trimmed().isEmpty()) continue;
    EXPECT_TRUE(linha.contains(QRegularExpression(QStringLiteral("Identity-H\\s+yes"))))
        << linha.toStdString();
  }
  EXPECT_LT(QFileInfo(arquivo).size(), 80 * 1024);
}

TEST(DocumentoPdf, GrupoMantidoJuntoVaiInteiroParaAProximaPagina) {
  QTemporaryDir pasta;
  struct Caso {
    bool manter;
    int pagina_primeira;  // where "PRIMEIRA" ends up
  } casos[] = {{true, 2}, {false, 1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.manter);
    // The bool prints as 1 or 0, which gives each case a file of its own.
    const QString arquivo = pasta.filePath(QStringLiteral("grupo%1.pdf").arg(c.manter));
    DocumentoPdf doc;
    // The usable height is the A4 page less 14 mm at the top and 22 mm at the bottom. The empty
    // drawing leaves 30 pt of it. The group needs 12.5 + 20 + 12.5 = 45 pt, so kept together it
    // moves whole to page 2. Split, the first paragraph fits in the 30 pt, but after the 20 pt gap
    // the second does not.
    const double util = mm(297 - 14 - 22);
    doc.adicionar(desenho(mm(100), util - 30, [](QPainter&) {}));
    doc.adicionar(grupo({paragrafo("PRIMEIRA", estilo_texto(10)), espaco(20),
                         paragrafo("SEGUNDA", estilo_texto(10))},
                        c.manter));
    ASSERT_EQ(doc.gerar(arquivo), 2);
    EXPECT_TRUE(texto_pdf(arquivo, c.pagina_primeira).contains("PRIMEIRA"));
    EXPECT_TRUE(texto_pdf(arquivo, 2).contains("SEGUNDA"));
  }
}

TEST(DocumentoPdf, ParagrafoQuebraLinhasEImagemSemPerdas) {
  QTemporaryDir pasta;
  const QString arquivo = pasta.filePath("paragrafo.pdf");
  QImage img(40, 20, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  // The painter is a temporary, so it ends with this statement and the image is no longer being
  // painted when the document takes it. The transparent border around the red is what calls for a
  // mask.
  QPainter(&img).fillRect(5, 5, 30, 10, Qt::red);
  DocumentoPdf doc;
  doc.adicionar(imagem(img, mm(40), mm(20)));
  QString longo;
  for (int i = 0; i < 60; ++i) longo += QStringLiteral("palavra%1 ").arg(i);
  Estilo e = estilo_texto(8);
  e.alinhamento = Alinhamento::direita;
  doc.adicionar(paragrafo(longo, e));
  ASSERT_EQ(doc.gerar(arquivo), 1);
  const QStringList linhas = texto_pdf(arquivo).split('\n', Qt::SkipEmptyParts);
  EXPECT_GE(linhas.size(), 3);
  // Line breaks and the padding of the layout become single blanks, so neighbouring words are
  // found wherever the paragraph wrapped.
  const QString tudo = texto_pdf(arquivo).simplified();
  EXPECT_TRUE(tudo.contains(QStringLiteral("palavra0 palavra1")));
  EXPECT_TRUE(tudo.contains(QStringLiteral("palavra59")));
  // The picture (and its transparency mask) are stored deflated, never as JPEG.
  const QString imagens = executar("pdfimages", {"-list", arquivo}).texto;
  EXPECT_FALSE(imagens.contains("jpeg")) << imagens.toStdString();
  // Without this, an empty list from a failed pdfimages would satisfy the check for no JPEG.
  EXPECT_TRUE(imagens.contains("image")) << imagens.toStdString();
}

// A paragraph with a line limit shows that many lines, the last one ending in "…" inside the
// cell's width, whether the text has blanks, is one long word or ends in bold.
TEST(DocumentoPdf, ParagrafoComLimiteDeLinhasTerminaEmReticencias) {
  QString frase;
  for (int i = 0; i < 200; ++i) frase += QStringLiteral("palavra%1 ").arg(i);
  const std::pair<const char*, QString> casos[] = {
      {"frase", frase},
      {"palavra única", QString(2000, QLatin1Char('W'))},
      {"negrito no fim", QStringLiteral("início <b>") + frase + QStringLiteral("</b>")},
  };
  for (const auto& [nome, marcacao] : casos) {
    SCOPED_TRACE(nome);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("limite.pdf");
    Estilo e = estilo_texto(8);
    e.max_linhas = 3;
    Tabela t;
    t.larguras_mm = {60};
    t.grade_pt = 0.4;
    t.linhas.push_back({celula(marcacao, e)});
    // A second row shows where the first one ends. Its word is left out of the line count and
    // measured on its own.
    t.linhas.push_back({celula(QStringLiteral("depois"), estilo_texto())});
    DocumentoPdf doc;
    doc.adicionar(tabela(std::move(t)));
    ASSERT_EQ(doc.gerar(arquivo), 1);
    const auto paginas = teste::palavras_pdf(arquivo);
    ASSERT_EQ(paginas.size(), 1u);
    std::vector<double> linhas;
    double direita = 0, base_depois = 0;
    QString ultima;
    for (const auto& w : paginas[0].palavras) {
      if (w.texto == QLatin1String("depois")) {
        base_depois = w.y0;
        continue;
      }
      // Words on one line share their top to within 1 pt, while lines are 10 pt apart, so a larger
      // step starts a new line. The last word seen is the one that must carry the ellipsis.
      if (linhas.empty() || std::abs(linhas.back() - w.y0) > 1) linhas.push_back(w.y0);
      direita = std::max(direita, w.x1);
      ultima = w.texto;
    }
    EXPECT_EQ(linhas.size(), 3u);
    EXPECT_TRUE(ultima.endsWith(QChar(0x2026))) << ultima.toStdString();
    // The 60 mm table is centred between the 18 mm margins: 51.0 + 161.6 + 170.1 puts the cell's
    // right edge at about 382.7 pt. Less the 6 pt cell margin, plus 0.5 pt of tolerance, no word
    // may pass 377.2 pt.
    EXPECT_LE(direita, mm(18) + (595.276 - mm(36) - mm(60)) / 2 + mm(60) - 6 +
                           0.5);  // cell, less its margin
    // The row must be as tall as the three lines shown. The position starts at 0, so a missing
    // "depois" fails here too.
    EXPECT_GT(base_depois, linhas.back());
  }
}

TEST(DocumentoPdf, FalhaAoGravarDizOndeENaoDeixaArquivoPelaMetade) {
  QTemporaryDir pasta;
  DocumentoPdf doc;
  doc.adicionar(paragrafo("x", estilo_texto()));
  const QString caminho = pasta.filePath("nao/existe/doc.pdf");
  try {
    doc.gerar(caminho);
    // Reached only when nothing was thrown; FAIL also leaves the test. An exception of another
    // type is not caught below and fails the test by itself.
    FAIL() << "gravou numa pasta inexistente";
  } catch (const ErroPdf& e) {
    // The cause in Portuguese, never Qt's English.
    EXPECT_EQ(e.mensagem(),
              QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": a pasta %2 "
                             "não existe")
                  .arg(caminho, pasta.filePath("nao/existe")));
  }
  EXPECT_FALSE(QFileInfo::exists(caminho));
}

}  // namespace
}  // namespace korva::pdf
