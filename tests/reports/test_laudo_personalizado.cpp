// The report of marked tests as a file: read back with pdftotext, qpdf and zbar; its per-lot
// summaries and its QR text checked on their own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "base/formato.h"
#include "ferramentas_pdf.h"
#include "grupo_teste.h"
#include "reports/laudo_personalizado.h"
#include "settings/perfil_empresa.h"
#include "storage/banco.h"
#include "storage/gerenciamento_historico.h"
#include "storage/registro_relatorios.h"

namespace korva::laudo {
namespace {

using teste::ensaio_grupo;
using teste::salvar;

// Writes each id in decimal, keeping order and duplicates. The report generator takes its
// selection as text, while the registry and the record lookups take numbers, so the tests hold the
// ids as numbers and convert them only at the call.
QStringList como_texto(const std::vector<long long>& ids) {
  QStringList s;
  for (long long id : ids) s << QString::number(id);
  return s;
}

// Shared ground of the tests: a fixed report clock and helpers that save ready-made tests and
// return their ids. The usual path is to save, generate the PDF from the ids, then rebuild the
// expected QR text from the same ids and compare.
class LaudoPersonalizado : public ::testing::Test {
 protected:
  teste::PastaDadosGrupo pasta_;

  void SetUp() override {
    // With the clock held at this instant, expected texts such as "Emissão: 15/12/2026 14:30" can
    // be written out in full.
    registro_relatorios::definir_relogio(
        [] { return QDateTime(QDate(2026, 12, 15), QTime(14, 30, 5)); });
  }
  // An empty function replaces the fixed clock, so the lambda set for one test does not stay in
  // force after it.
  void TearDown() override { registro_relatorios::definir_relogio({}); }

  // Strengths rise by 1 MPa per block from base_mpa: six blocks from 10.0 give 10 to 15, six from
  // 4.0 give 4 to 9. The specified strength stays at 8.0, so the base decides whether a lot lies
  // wholly above it or partly below. Ids come back in the order of saving.
  std::vector<long long> blocos(int quantidade, const QString& lote, double base_mpa = 10.0) {
    std::vector<long long> ids;
    for (int i = 0; i < quantidade; ++i) {
      RegistroSalvar r =
          ensaio_grupo("Bloco 14", QStringLiteral("B-%1-%2").arg(lote).arg(i + 1), base_mpa + i);
      r.ensaio.lote_traco = lote;
      r.ensaio.resistencia_especificada = 8.0;
      r.especificos.bloco = teste::bloco_14();
      ids.push_back(salvar(r));
      // The press is linked after saving because the link needs the id that salvar returns.
      teste::vincular_prensa(ids.back(), "TRL 100t", "S-100");
    }
    return ids;
  }
  // Sample names start again at CP-1 in each call, so tests from separate calls share names and
  // only their ids tell them apart. Strength is 25.0 plus the index.
  std::vector<long long> cilindros(int quantidade, const QString& obra = "Obra Sul") {
    std::vector<long long> ids;
    for (int i = 0; i < quantidade; ++i) {
      RegistroSalvar r = ensaio_grupo("CP 10x20", QStringLiteral("CP-%1").arg(i + 1), 25.0 + i);
      r.ensaio.obra = obra;
      r.especificos.cp = teste::cp_10x20();
      ids.push_back(salvar(r));
      teste::vincular_prensa(ids.back(), "TRL 100t", "S-100");
    }
    return ids;
  }
  // Keeps the order of the ids and dereferences each lookup directly, so every id passed in must
  // already be saved in the database.
  static std::vector<RegistroEnsaio> registros(const std::vector<long long>& ids) {
    std::vector<RegistroEnsaio> r;
    for (long long id : ids) r.push_back(*banco::buscar_ensaio(id));
    return r;
  }
};

TEST_F(LaudoPersonalizado, TiposMisturadosNoArquivoPaisagem) {
  // The cylinders are saved and listed first, so the block summary can come first in the report
  // only through sorting by type, not through the order of selection.
  std::vector<long long> ids = cilindros(2);
  const std::vector<long long> bl = blocos(6, "L-07");
  ids.insert(ids.end(), bl.begin(), bl.end());
  const QString caminho = gerar_laudo_personalizado(como_texto(ids));

  EXPECT_TRUE(caminho.endsWith("_Personalizado.pdf")) << caminho.toStdString();
  EXPECT_EQ(teste::executar("qpdf", {"--check", caminho}).codigo, 0);
  EXPECT_TRUE(teste::info_pdf(caminho, "Page size").startsWith("842 x 595"))
      << teste::info_pdf(caminho, "Page size").toStdString();
  // simplified() turns each run of spaces and line breaks into one space, which lets an expected
  // phrase run across table cells and wrapped lines.
  const QString t = teste::texto_pdf(caminho).simplified();
  for (const char* esperado :
       {"Emissão: 15/12/2026 14:30", "1. IDENTIFICAÇÃO DA SELEÇÃO", "2. ENSAIOS SELECIONADOS",
        "3. RESUMO DOS RESULTADOS", "4. EQUIPAMENTO(S) UTILIZADO(S)", "5. OBSERVAÇÕES",
        "Quantidade selecionada 8 Tipo(s) Bloco 14, CP 10x20",
        "A seleção contém tipos de amostra diferentes.", "CONFORME",
        "O QR contém o resumo do relatório e sua impressão digital."})
    EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
  // Ascending order of the type text: the block summary before the cylinders'.
  EXPECT_LT(t.indexOf("fbk adotado"), t.indexOf("Menor resultado")) << t.toStdString();

  // The QR is looked for on the last page, so the page count serves as the page number.
  const QString lido = teste::ler_qr_pagina(caminho, teste::info_pdf(caminho, "Pages").toInt());
  // The registered document: its number and time are what the QR was made of.
  const RegistroRelatorio registro =
      registro_relatorios::propor_numero(TIPO_RELATORIO_PERSONALIZADO, ids);
  // Asking for a number again with the same ids must give back the document already stored by the
  // generator. A record without an id would be a mere proposal, and the comparison below would
  // mean nothing.
  ASSERT_TRUE(registro.id.has_value());
  const Json emissor = carregar_dados_emissor();
  const std::vector<RegistroEnsaio> todos = registros(ids);
  EXPECT_EQ(lido, payload_qr_personalizado(registro, todos, emissor,
                                           codigo_personalizado(registro, todos, emissor)));
  // The line breaks on both sides pin the whole line, so an extra or missing id at either end
  // fails. Eight ids are few enough to be listed one by one.
  EXPECT_TRUE(lido.contains("\nIDS=" + como_texto(ids).join(',') + "\n")) << lido.toStdString();
  EXPECT_TRUE(lido.contains("\nTIPOS=Bloco 14,CP 10x20\n")) << lido.toStdString();
  // All eight tests are linked to the same press, and it must be named once.
  EXPECT_TRUE(lido.contains("\nEQUIPAMENTOS=TRL 100t / Série S-100\n")) << lido.toStdString();
}

// Every table of the first page stays between the 16 mm margins of the landscape page: nothing
// is drawn in the side margins of the page's body.
TEST_F(LaudoPersonalizado, TabelasDentroDasMargens) {
  const QString caminho = gerar_laudo_personalizado(como_texto(cilindros(3)));
  QTemporaryDir pasta;
  // At 72 dpi one pixel is one PDF point, so the image is as wide as the page: 842 pixels. An
  // image that failed to load has width 0 and stops at the assertion below.
  const QImage pagina(teste::renderizar_pagina(caminho, 1, pasta.path(), 72));
  ASSERT_EQ(pagina.width(), 842);
  const int margem = 44;  // 16 mm at 72 dpi, less a pixel of anti-aliasing
  int fora = 0;
  // Only the middle two thirds of the height are scanned, which leaves out the top and bottom
  // sixths. For 595 rows that is 99 to 494. Greys of 235 and above count as blank paper.
  for (int y = pagina.height() / 6; y < pagina.height() * 5 / 6; ++y)
    for (int x = 0; x < pagina.width(); ++x)
      if ((x < margem || x >= pagina.width() - margem) && qGray(pagina.pixel(x, y)) < 235) ++fora;
  EXPECT_EQ(fora, 0);
}

TEST_F(LaudoPersonalizado, ClienteComumEObrasDiversas) {
  // Two calls with different works but the same default client: the common client is printed by
  // name, while the differing works become "Diversos".
  std::vector<long long> ids = cilindros(1, "Obra Sul");
  const std::vector<long long> outros = cilindros(1, "Obra Norte");
  ids.insert(ids.end(), outros.begin(), outros.end());
  const QString t = teste::texto_pdf(gerar_laudo_personalizado(como_texto(ids))).simplified();
  EXPECT_TRUE(t.contains("Cliente do ensaio Construtora Alfa Obra Diversos")) << t.toStdString();
  EXPECT_TRUE(t.contains("Este relatório foi montado manualmente")) << t.toStdString();
}

TEST_F(LaudoPersonalizado, MesmoConjuntoMesmoNumero) {
  const std::vector<long long> ids = cilindros(3);
  // The same three tests out of order and with one repeated. The number belongs to the set of ids,
  // so the sorted call below must return the very same path, and a subset of two must not.
  const QString primeiro =
      gerar_laudo_personalizado({QString::number(ids[2]), QString::number(ids[0]),
                                 QString::number(ids[1]), QString::number(ids[0])});
  EXPECT_EQ(gerar_laudo_personalizado(como_texto(ids)), primeiro);
  EXPECT_NE(gerar_laudo_personalizado(como_texto({ids[0], ids[1]})), primeiro);
}

TEST_F(LaudoPersonalizado, SelecaoInvalidaOuAusente) {
  // Three ways to select nothing usable: an empty list, texts that are not whole numbers, and
  // well-formed ids with no saved test. The last has its own message, since the ids themselves
  // were valid.
  const struct {
    QStringList ids;
    const char* mensagem;
  } casos[] = {
      {{}, "Nenhum ensaio válido foi selecionado."},
      {{"abc", "1,5", ""}, "Nenhum ensaio válido foi selecionado."},
      {{"9999", "10000"}, "Os ensaios selecionados não foram encontrados no banco."},
  };
  for (const auto& c : casos) {
    try {
      gerar_laudo_personalizado(c.ids);
      // Reached only when the call returns without throwing, which is itself a failure.
      ADD_FAILURE() << c.mensagem;
    } catch (const ErroLaudo& e) {
      EXPECT_EQ(e.mensagem(), QString::fromUtf8(c.mensagem));
    }
  }
}

TEST_F(LaudoPersonalizado, EnsaioArquivadoEntraNoLaudo) {
  const std::vector<long long> ids = cilindros(2);
  // Archiving one of the two tests must not drop it from a report that names it explicitly, so
  // both ids are expected in the list.
  gerenciamento_historico::arquivar_ensaio(ids[0]);
  const QString t = teste::texto_pdf(gerar_laudo_personalizado(como_texto(ids))).simplified();
  EXPECT_TRUE(t.contains("IDs incluídos: " + como_texto(ids).join(", "))) << t.toStdString();
}

// Blocks of different lots never make one sample: one summary per lot, and a lot too small says
// why instead of borrowing the other lot's blocks.
TEST_F(LaudoPersonalizado, FbkPorLote) {
  // The lots hold 10 to 15 MPa, 4 to 9 MPa and 10 to 12 MPa against a specified 8.0, hence one
  // conforming lot, one not, and one of only three blocks.
  std::vector<long long> ids = blocos(6, "L-01", 10.0);
  const std::vector<long long> lote2 = blocos(6, "L-02", 4.0);
  const std::vector<long long> pequeno = blocos(3, "L-03");
  ids.insert(ids.end(), lote2.begin(), lote2.end());

  const TabelaLista dois = resumo_fbk_personalizado("Bloco 14", registros(ids));
  // The row count is asserted before the rows are indexed, because reading past the end of linhas
  // would be undefined behaviour.
  ASSERT_EQ(dois.linhas.size(), 2u);
  EXPECT_EQ(dois.linhas[0][0], "Bloco 14 · L-01");
  EXPECT_EQ(dois.linhas[0][7], "CONFORME");
  EXPECT_EQ(dois.linhas[1][0], "Bloco 14 · L-02");
  EXPECT_EQ(dois.linhas[1][7], "NÃO CONFORME");

  // The small lot joins only now, so the first summary above covered the two full lots alone.
  ids.insert(ids.end(), pequeno.begin(), pequeno.end());
  const TabelaLista tres = resumo_fbk_personalizado("Bloco 14", registros(ids));
  ASSERT_EQ(tres.linhas.size(), 3u);
  EXPECT_EQ(tres.linhas[2][4], QStringLiteral("NÃO DISPONÍVEL — lotes diferentes"));
  EXPECT_EQ(tres.linhas[2][1], "3");

  // With no other lot in the selection, the three blocks are still too few, but the text no longer
  // mentions different lots.
  const TabelaLista so_pequeno = resumo_fbk_personalizado("Bloco 14", registros(pequeno));
  ASSERT_EQ(so_pequeno.linhas.size(), 1u);
  EXPECT_EQ(so_pequeno.cabecalho[2], "fbk,est");
  EXPECT_EQ(so_pequeno.linhas[0][2], "NÃO DISPONÍVEL");

  const QString t = teste::texto_pdf(gerar_laudo_personalizado(como_texto(ids))).simplified();
  EXPECT_TRUE(t.contains("Bloco 14 · L-01")) << t.toStdString();
  EXPECT_TRUE(t.contains("Bloco 14 · L-02")) << t.toStdString();
}

// Six pavers of two models: one type summary with the deviation, one fpk,est per model.
TEST_F(LaudoPersonalizado, PaversDeDoisModelos) {
  std::vector<long long> ids;
  for (int i = 0; i < 6; ++i) {
    RegistroSalvar r =
        ensaio_grupo("Piso intertravado", QStringLiteral("P-%1").arg(i + 1), 36.0 + i);
    r.especificos.paver = teste::paver_80();
    // Indices 3 to 5 become the second model, so each model has three pavers, with strengths 36 to
    // 38 and 39 to 41 MPa.
    if (i >= 3) r.especificos.paver->modelo = QStringLiteral("Sextavado");
    r.ensaio.taxa_media_mpa_s = 0.6;
    ids.push_back(salvar(r));
  }
  const QString caminho = gerar_laudo_personalizado(como_texto(ids));
  // Every test complete and advanced: the technical title.
  EXPECT_TRUE(caminho.endsWith("_Laudo_Tecnico_Personalizado.pdf")) << caminho.toStdString();
  EXPECT_EQ(teste::info_pdf(caminho, "Title"),
            "REL-2026-000001 - " +
                titulo_capitalizado(QStringLiteral(
                    "LAUDO TÉCNICO PERSONALIZADO DE ENSAIOS — CONFORME NORMAS APLICÁVEIS")));
  EXPECT_EQ(teste::executar("qpdf", {"--check", caminho}).codigo, 0);
  const QString t = teste::texto_pdf(caminho).simplified();
  for (const char* esperado :
       {"2.1 CARACTERIZAÇÃO DOS PAVERS", "PI-CS-TV-80 · Retangular", "PI-CS-TV-80 · Sextavado",
        "Desvio-padrão amostral (n-1), calculado sobre as resistências individuais do respectivo "
        "tipo de amostra.",
        "200,3 × 100,1 × 80,2"})
    EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
  // Exactly two occurrences: one per model, not one for each of the six pavers.
  EXPECT_EQ(t.count(QStringLiteral("PI-CS-TV-80 · ")), 2) << t.toStdString();
  teste::capturar_pdf(caminho, "laudo_personalizado_pavers", 2);
}

// Many ids make the QR too dense to read: beyond twenty it names their count, while the
// verification code still changes with any one id.
TEST_F(LaudoPersonalizado, QrDeMuitosEnsaios) {
  const std::vector<long long> ids = cilindros(300);
  const std::vector<RegistroEnsaio> todos = registros(ids);
  // Taken before any report is generated here. The same record goes into every payload and code
  // below, so differences between them come from the tests passed in.
  const RegistroRelatorio registro =
      registro_relatorios::propor_numero(TIPO_RELATORIO_PERSONALIZADO, ids);
  const Json emissor = carregar_dados_emissor();

  // 20 and 21 sit on either side of the limit: twenty ids are still written out, twenty-one become
  // a count.
  const struct {
    std::size_t n;
    QString linha;
  } casos[] = {{20, "IDS=" + como_texto({ids.begin(), ids.begin() + 20}).join(',')},
               {21, "IDS=21 ensaios"},
               {300, "IDS=300 ensaios"}};
  for (const auto& c : casos) {
    const std::vector<RegistroEnsaio> parte(todos.begin(), todos.begin() + long(c.n));
    const QString payload = payload_qr_personalizado(
        registro, parte, emissor, codigo_personalizado(registro, parte, emissor));
    // The IDS line is the seventh of the payload, index 6. Should there be fewer lines, value()
    // gives an empty string and the comparison fails without a crash.
    EXPECT_EQ(payload.split('\n').value(6), c.linha) << c.n;
  }
  // The same selection without its last test, 299 instead of 300, must give another hash.
  std::vector<RegistroEnsaio> menos_um(todos.begin(), todos.end() - 1);
  EXPECT_NE(codigo_personalizado(registro, todos, emissor).hash,
            codigo_personalizado(registro, menos_um, emissor).hash);

  const QString caminho = gerar_laudo_personalizado(como_texto(ids));
  EXPECT_EQ(teste::executar("qpdf", {"--check", caminho}).codigo, 0);
  const int paginas = teste::info_pdf(caminho, "Pages").toInt();
  const QString lido = teste::ler_qr_pagina(caminho, paginas);
  EXPECT_TRUE(lido.contains("\nIDS=300 ensaios\n")) << lido.toStdString();
  teste::capturar_pdf(caminho, "laudo_personalizado");
}

// The responsible's name, role and registration under the signature, with the image beside the
// QR on the same page; the QR still reads back as exactly the registered text.
TEST_F(LaudoPersonalizado, AutenticacaoDoResponsavel) {
  // The folders must exist before the signature is saved, as QImage::save does not create them.
  perfil_empresa::garantir_pastas();
  QImage assinatura(400, 100, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it is cleared before the stroke is drawn.
  assinatura.fill(Qt::transparent);
  {
    // The inner block ends the painter's life before the image is saved.
    QPainter pintor(&assinatura);
    pintor.setPen(QPen(Qt::darkBlue, 6));
    pintor.drawLine(20, 80, 380, 20);
  }
  ASSERT_TRUE(assinatura.save(caminhos::PASTA_DADOS() + "/assets/assinatura_responsavel.png"));
  const Json completo = {{"nome_fantasia", "Laboratório Ação & Concreto"},
                         {"cnpj", "11.222.333/0001-81"},
                         {"responsavel", "Eng. João Gonçalves"},
                         {"cargo", "Responsável técnico"},
                         {"registro_profissional", "CREA 12345"},
                         {"signature_path", "assets/assinatura_responsavel.png"}};
  const Json so_nome = {{"nome_fantasia", "Laboratório Ação & Concreto"},
                        {"responsavel", "Eng. João Gonçalves"}};
  // One case with the full profile, one with only the names, and one with no profile file. The
  // absent texts matter as much as the present ones: without a registration its label must not be
  // printed either.
  const struct {
    std::optional<Json> perfil;
    int quantidade;
    QStringList presentes, ausentes;
  } casos[] = {
      {completo,
       2,
       {"ASSINATURA DO RESPONSÁVEL", "Eng. João Gonçalves",
        "Responsável técnico - Registro: CREA 12345"},
       {"Responsável não cadastrado"}},
      {so_nome, 3, {"Eng. João Gonçalves"}, {"Registro:", "Responsável não cadastrado"}},
      {std::nullopt, 4, {"Responsável não cadastrado no Perfil da Empresa"}, {"Registro:"}},
  };
  for (const auto& c : casos) {
    // The profile on disk outlives each round, so the case without one has to delete what the
    // previous case wrote.
    if (c.perfil)
      ASSERT_TRUE(gravar_json_atomico(perfil_empresa::caminho_perfil(), *c.perfil));
    else
      QFile::remove(perfil_empresa::caminho_perfil());
    const std::vector<long long> ids = cilindros(c.quantidade);
    const QString caminho = gerar_laudo_personalizado(como_texto(ids));
    EXPECT_EQ(teste::executar("qpdf", {"--check", caminho}).codigo, 0);
    const QString t = teste::texto_pdf(caminho).simplified();
    for (const QString& esperado : c.presentes)
      EXPECT_TRUE(t.contains(esperado)) << esperado.toStdString() << "\n" << t.toStdString();
    for (const QString& ausente : c.ausentes)
      EXPECT_FALSE(t.contains(ausente)) << ausente.toStdString() << "\n" << t.toStdString();

    const QString lido = teste::ler_qr_pagina(caminho, teste::info_pdf(caminho, "Pages").toInt());
    const RegistroRelatorio registro =
        registro_relatorios::propor_numero(TIPO_RELATORIO_PERSONALIZADO, ids);
    // The issuer is loaded while this case's profile is still on disk, as it was during
    // generation; another profile could give a different payload.
    const Json emissor = carregar_dados_emissor();
    const std::vector<RegistroEnsaio> todos = registros(ids);
    EXPECT_EQ(lido, payload_qr_personalizado(registro, todos, emissor,
                                             codigo_personalizado(registro, todos, emissor)));
    // Only the full profile is captured, with a second capture of the last page, where the QR and
    // signature are.
    if (c.perfil == completo) {
      teste::capturar_pdf(caminho, "laudo_personalizado_assinatura");
      teste::capturar_pdf(caminho, "laudo_personalizado_assinatura",
                          teste::info_pdf(caminho, "Pages").toInt());
    }
  }
  QFile::remove(perfil_empresa::caminho_perfil());
  QDir(caminhos::PASTA_DADOS() + "/assets").removeRecursively();
}

// The landscape sheet's own type sizes, read from the words' boxes: poppler makes a word as tall
// as its font's size times a ratio of the face, so each size is measured against a word of the
// same face whose size is known.
TEST_F(LaudoPersonalizado, TamanhosDoTextoNaPaisagem) {
  // The profile name puts the word "Laboratório" on the page for measuring. The profile can be
  // removed once the PDF is written.
  perfil_empresa::garantir_pastas();
  ASSERT_TRUE(gravar_json_atomico(perfil_empresa::caminho_perfil(),
                                  Json{{"nome_fantasia", "Laboratório Ação"}}));
  const QString caminho = gerar_laudo_personalizado(como_texto(cilindros(2)));
  QFile::remove(perfil_empresa::caminho_perfil());
  const std::vector<teste::PaginaPdf> paginas = teste::palavras_pdf(caminho);
  ASSERT_FALSE(paginas.empty());
  // Height of the first word on the first page that matches exactly. A missing word records a
  // failure and yields 0, so the remaining sizes are still checked.
  auto altura = [&](const QString& palavra) {
    for (const teste::PalavraPdf& w : paginas.front().palavras)
      if (w.texto == palavra) return w.y1 - w.y0;
    ADD_FAILURE() << palavra.toStdString();
    return 0.0;
  };
  // References: the section heading (bold 10.2) and the issue time (regular 7.5).
  const double negrito = altura(QStringLiteral("IDENTIFICAÇÃO")) / 10.2;
  // Each reference is height per point of font size. If a 7.5 point word is 9 units tall the ratio
  // is 1.2, and another regular word 8.4 tall measures 7 points.
  const double regular = altura(QStringLiteral("Emissão:")) / 7.5;
  const struct {
    const char* palavra;
    bool negrito;
    double tamanho;
  } casos[] = {
      {"Laboratório", true, 18},  // issuer's name, title
      {"Quantidade", true, 7},    // label of the identification table
      {"Construtora", false, 7},  // value of the identification table
      {"Este", false, 8},         // observation, normal
      {"IDs", false, 8},          // ids included, subtitle
  };
  for (const auto& c : casos) {
    const double medido = altura(QString::fromUtf8(c.palavra)) / (c.negrito ? negrito : regular);
    EXPECT_NEAR(medido, c.tamanho, 0.05) << c.palavra;
  }
}

// However many rows come before it, a type summary's header never stays at the foot of a page
// without its figures.
TEST_F(LaudoPersonalizado, ResumoNaoSeParteEntrePaginas) {
  std::vector<long long> ids;
  for (int n = 0; n < 50; ++n) {
    ids.push_back(cilindros(1).front());
    // The selection grows by one test per round, and reports start at eleven tests and end at
    // fifty. Each added row pushes the summary further down, so its header is tried at many
    // heights, including near the foot of a page.
    if (n < 10) continue;
    const QString caminho = gerar_laudo_personalizado(como_texto(ids));
    // Without this flag a report in which the header word never appears would pass unchecked.
    bool achou = false;
    for (const teste::PaginaPdf& pagina : teste::palavras_pdf(caminho))
      for (const teste::PalavraPdf& cabecalho : pagina.palavras) {
        if (cabecalho.texto != QLatin1String("Maior")) continue;
        achou = true;
        // The figures count as present when an "MPa" starts on the same page below the header's
        // lower edge and within 15 mm of it. Word positions grow downwards, so a larger y0 is
        // lower on the page.
        const bool com_valores =
            std::any_of(pagina.palavras.begin(), pagina.palavras.end(), [&](const auto& w) {
              return w.texto == QLatin1String("MPa") && w.y0 > cabecalho.y1 &&
                     w.y0 < cabecalho.y1 + pdf::mm(15);
            });
        EXPECT_TRUE(com_valores) << ids.size() << " ensaios";
      }
    EXPECT_TRUE(achou) << ids.size() << " ensaios";
  }
}

}  // namespace
}  // namespace korva::laudo
