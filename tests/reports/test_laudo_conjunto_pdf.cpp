// The group report as a file: read back with pdftotext, checked with qpdf, its QR code decoded
// from a rendering. With KORVA_CAPTURAS set, the pages of a paver group are saved there as PNG.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "ferramentas_pdf.h"
#include "grupo_teste.h"
#include "reports/laudo_conjunto.h"
#include "reports/laudo_formato.h"
#include "storage/banco.h"
#include "storage/controle_cp_banco.h"
#include "storage/gerenciamento_historico.h"
#include "storage/registro_relatorios.h"

namespace korva::laudo {
namespace {

using teste::Saida;

using teste::ensaio_grupo;
using teste::salvar;

using teste::texto_pdf;

// Gives back the program's exit code and output together; the tests below read codigo from qpdf
// and pdftoppm, and texto from zbarimg.
Saida rodar(const QString& programa, const QStringList& argumentos) {
  return teste::executar(programa, argumentos);
}

// Runs of blanks as one: the layout's columns do not matter to what is said.
QString simplificado(const QString& s) { return s.simplified(); }

// GoogleTest builds a new fixture for each test, so each one gets its own pasta_. With the clock
// fixed in 2026, the first report issued in a test is expected to be REL-2026-000001, and the
// literal file names below rest on that.
class LaudoConjuntoPdf : public ::testing::Test {
 protected:
  // As a member it is built before SetUp runs and destroyed after TearDown, so the data folder is
  // there for the whole test.
  teste::PastaDadosGrupo pasta_;

  void SetUp() override {
    // The year of this clock is the one printed in the report number and in the file name. With
    // the machine's own clock, the expected "REL_2026_" names would fail in another year.
    registro_relatorios::definir_relogio(
        [] { return QDateTime(QDate(2026, 12, 15), QTime(14, 30, 5)); });
  }
  // The clock is shared by the whole process, so it is cleared here; otherwise the fixed date
  // would reach the tests that run afterwards.
  void TearDown() override { registro_relatorios::definir_relogio({}); }

  // Saves one paver per strength, as P-1, P-2 and so on, and returns the ids in the order of mpas.
  // The optional ajuste receives each record with its index counted from 0, so index 1 is sample
  // P-2.
  std::vector<long long> pavers(const std::vector<double>& mpas,
                                const std::function<void(RegistroSalvar&, int)>& ajuste = {}) {
    std::vector<long long> ids;
    for (int i = 0; i < int(mpas.size()); ++i) {
      RegistroSalvar r =
          ensaio_grupo("Piso intertravado", QStringLiteral("P-%1").arg(i + 1), mpas[i]);
      r.especificos.paver = teste::paver_80();
      // Runs after the defaults are in place and before the save, so a test can override any
      // field, the paver data included, and the change reaches the database.
      if (ajuste) ajuste(r, i);
      ids.push_back(salvar(r));
      // The press is tied to a saved test by its id, so this has to follow the save.
      teste::vincular_prensa(ids.back(), "TRL 100t", "S-100");
    }
    return ids;
  }
};

TEST_F(LaudoConjuntoPdf, PaverDaNormaNoArquivo) {
  // The rates set here are what the loading section prints further down as "0,40 - 0,80 0,60
  // 88,5%": the reference range, the mean rate and the share of time inside the range. The second
  // paver alone carries an observation, with characters that mean something in markup.
  const auto ids = pavers({36, 37, 38, 40, 41, 42}, [](RegistroSalvar& r, int i) {
    r.ensaio.taxa_media_mpa_s = 0.6;
    r.ensaio.taxa_min_referencia = 0.4;
    r.ensaio.taxa_max_referencia = 0.8;
    r.ensaio.percentual_tempo_faixa = 88.5;
    if (i == 1) r.ensaio.observacoes = QStringLiteral("Peça com rebarba <lateral> & lascada.");
    r.ensaio.numero_nf = QStringLiteral("NF 5521");
  });
  // Any member of the group can ask for the report: the fourth test here, the first one further
  // down, both with the same file as the result.
  const QString caminho = gerar_laudo_conjunto(ids[3]);
  // The name is made of the number with underscores, the kind of document and the batch; L-07 is
  // the batch ensaio_grupo gives its records.
  EXPECT_EQ(QFileInfo(caminho).fileName(), "REL_2026_000001_Laudo_Tecnico_Conjunto_L-07.pdf");
  EXPECT_EQ(QFileInfo(caminho).absolutePath(), QDir(pasta_.pasta_dados).filePath("laudos"));
  // qpdf exits with 0 when it finds neither errors nor warnings in the structure; a file with
  // warnings alone gives another code and fails here too.
  EXPECT_EQ(rodar("qpdf", {"--check", caminho}).codigo, 0);

  const QString t = simplificado(texto_pdf(caminho));
  // The summary row agrees with the lowest strengths: 36 + 37 - 38 = 35,0 and 0,89 × 36 = 32,04,
  // printed as 32,0. The observation must come out with its "<", ">" and "&" as typed, neither
  // dropped nor read as tags, and with the sample it belongs to in front.
  for (const char* esperado : {
           "LAUDO TÉCNICO DE ENSAIO CONJUNTO",
           "RELATÓRIO Nº REL-2026-000001",
           "1. IDENTIFICAÇÃO DO LOTE / GRUPO",
           "PI-CS-TV-80 · Retangular",
           "Nº da NF NF 5521",
           "2. RESULTADOS INDIVIDUAIS",
           "3. RESUMO DOS RESULTADOS",
           "6 0,89 35,0 MPa 32,0 MPa 35,0 MPa 35,0 MPa CONFORME",
           "Avaliação dimensional da amostra: CONFORME.",
           "4. EQUIPAMENTO UTILIZADO",
           "5. RASTREABILIDADE DO CARREGAMENTO",
           "0,40 - 0,80 0,60 88,5%",
           "6. OBSERVAÇÕES",
           "Amostra P-2: Peça com rebarba <lateral> & lascada.",
           "REL-2026-000001 - Página 1 - KDX Korva",
       })
    EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();

  // The same group again: the same number and file.
  EXPECT_EQ(gerar_laudo_conjunto(ids[0]), caminho);

  // Pictures of the pages for a person to look at.
  teste::capturar_pdf(caminho, "laudo_conjunto_paver", 1);
  teste::capturar_pdf(caminho, "laudo_conjunto_paver", 2);
}

TEST_F(LaudoConjuntoPdf, BlocosDaNormaNoArquivo) {
  std::vector<long long> ids;
  for (double mpa : {5.0, 5.2, 5.4, 5.6, 5.8, 6.0}) {
    // ids holds the blocks saved so far, so its size plus one numbers them from B-1.
    RegistroSalvar r = ensaio_grupo("Bloco 14", QStringLiteral("B-%1").arg(ids.size() + 1), mpa);
    r.ensaio.resistencia_especificada = 4.0;
    r.especificos.bloco = teste::bloco_14();
    ids.push_back(salvar(r));
  }
  const QString caminho = gerar_laudo_conjunto(ids[0]);
  EXPECT_EQ(rodar("qpdf", {"--check", caminho}).codigo, 0);
  const QString t = simplificado(texto_pdf(caminho));
  // Of the six strengths, the three lowest give 5,0 + 5,2 - 5,4 = 4,80 and the lowest alone 0,89 ×
  // 5,0 = 4,45. The larger, 4,80, is above the 4,0 specified, hence CONFORME.
  EXPECT_TRUE(t.contains("6 3 0,89 4,80 MPa 4,45 MPa 4,80 MPa CONFORME")) << t.toStdString();
  // The area is that of the nominal face: 390 × 140 = 54600 mm².
  EXPECT_TRUE(t.contains("390,0 × 140,0 × 190,0 54600,0")) << t.toStdString();
  EXPECT_FALSE(t.contains("Desvio-padrão amostral"));
  EXPECT_FALSE(t.contains("RASTREABILIDADE DO CARREGAMENTO"));
  // Without rates and observations the document ends with the equipment and the authentication.
  EXPECT_FALSE(t.contains("OBSERVAÇÕES"));
}

TEST_F(LaudoConjuntoPdf, CilindrosEmDuasPrensasEQrDoGrupo) {
  std::vector<long long> ids;
  for (int i = 0; i < 6; ++i) {
    RegistroSalvar r = ensaio_grupo("CP 10x20", QStringLiteral("CP-%1").arg(i + 1), 25.0 + i);
    r.especificos.cp = teste::cp_10x20();
    ids.push_back(salvar(r));
    // The first four cylinders go to one press and the last two to the other, which splits the
    // equipment section and changes the equipment fields of the QR code.
    if (i < 4)
      teste::vincular_prensa(ids.back(), "TRL 100t", "S-100");
    else
      teste::vincular_prensa(ids.back(), "TRL 200t", "S-200");
  }
  const QString caminho = gerar_laudo_conjunto(ids[0]);
  EXPECT_EQ(rodar("qpdf", {"--check", caminho}).codigo, 0);
  const QString t = simplificado(texto_pdf(caminho));
  // "Fabricante" is a label of the equipment table, so two of them mean one table per press and
  // not one per sample.
  EXPECT_EQ(t.count("Fabricante"), 2) << t.toStdString();
  EXPECT_TRUE(t.contains("CP-1, CP-2, CP-3, CP-4")) << t.toStdString();
  EXPECT_TRUE(t.contains("CP-5, CP-6")) << t.toStdString();
  EXPECT_TRUE(t.contains("Desvio-padrão amostral (n-1)")) << t.toStdString();
  // From 25, 26, 27, 28, 29 and 30: the mean is 27,50, and the squared deviations add up to 17,5,
  // so the deviation is the root of 17,5 / 5 = 3,5, that is 1,87. Dividing by 6 would print 1,71.
  EXPECT_TRUE(t.contains("6 27,50 MPa 1,87 MPa 25,00 MPa 30,00 MPa")) << t.toStdString();

  teste::capturar_pdf(caminho, "laudo_conjunto_cilindros", 1);
  teste::capturar_pdf(caminho, "laudo_conjunto_cilindros", 2);

  QTemporaryDir imagens;
  // Writes one PNG per page with the prefix "p". Nothing can be decoded without the images, so a
  // failure ends the test here.
  ASSERT_EQ(rodar("pdftoppm", {"-r", "200", "-png", caminho, imagens.filePath("p")}).codigo, 0);
  QString qr;
  // The page that holds the code is not assumed: all pages are scanned and their output joined.
  // The exit code of zbarimg is not looked at, because it is not 0 on a page without a code.
  for (const QString& png : QDir(imagens.path()).entryList({"*.png"}, QDir::Files, QDir::Name))
    qr += rodar("zbarimg", {"--raw", "-q", imagens.filePath(png)}).texto;
  EXPECT_TRUE(qr.contains("TIPO=CONJUNTO\n")) << qr.toStdString();
  EXPECT_TRUE(qr.contains("AMOSTRAS=CP-1,CP-2,CP-3,CP-4,CP-5,CP-6\n")) << qr.toStdString();
  // With more than one press the equipment field carries a general wording, and the serial numbers
  // are listed one after the other.
  EXPECT_TRUE(qr.contains("EQUIPAMENTO=Múltiplos equipamentos\nSERIE=S-100, S-200\n"))
      << qr.toStdString();
}

// Cylinders under statistical control: the lot's section with its figures and the verdict
// against the specified fck; with too few exemplars the reason instead; a group without control
// has no such section.
TEST_F(LaudoConjuntoPdf, ControleEstatisticoDoLote) {
  const QString titulo = QStringLiteral("CONTROLE ESTATÍSTICO DO LOTE (NBR 12655)");
  // Saves a whole batch and returns its ids. Each exemplar becomes two specimens, and n counts
  // specimens over the batch from 1. sem_controle is the number of one specimen to leave out of
  // the control; its default of -1 matches none. A batch name of its own for each call keeps the
  // groups apart in the one database.
  auto lote = [](const QString& lote_traco, const std::vector<double>& exemplares, bool controlado,
                 int sem_controle = -1) {
    std::vector<long long> ids;
    int n = 0;
    for (int i = 0; i < int(exemplares.size()); ++i) {
      // The pair is 1 MPa apart and the report is expected to take the higher: 34 and 35 must
      // appear as "1: 35,00 MPa".
      for (double mpa : {exemplares[i] - 1.0, exemplares[i]}) {
        RegistroSalvar r = ensaio_grupo("CP 10x20", QStringLiteral("CP-%1").arg(++n), mpa);
        r.ensaio.lote_traco = lote_traco;
        r.ensaio.resistencia_especificada = 30.0;
        r.especificos.cp = teste::cp_10x20();
        ids.push_back(salvar(r));
        teste::vincular_prensa(ids.back(), "TRL 100t", "S-100");
        // n was already raised for this specimen, so 12 means the second one of the sixth
        // exemplar.
        if (controlado && n != sem_controle)
          controle_cp::registrar_exemplar(ids.back(), QString::number(i + 1));
      }
    }
    return ids;
  };

  // In order the exemplars are 30, 31, 32, 33, 34 and 35. The estimate is 30 + 31 - 32 = 29,00 and
  // the lower limit 0,92 × 30 = 27,60; the estimate is above the limit but below the specified 30,
  // so the verdict is NÃO ATENDE.
  const QString caminho = gerar_laudo_conjunto(lote("L-10", {35, 30, 33, 31, 34, 32}, true)[0]);
  EXPECT_EQ(rodar("qpdf", {"--check", caminho}).codigo, 0);
  const QString t = simplificado(texto_pdf(caminho));
  EXPECT_TRUE(t.contains("5. " + titulo)) << t.toStdString();
  for (const char* trecho :
       {"Método Amostragem parcial (6 a 19 exemplares), condição A", "n (exemplares) 6",
        "1: 35,00 MPa; 2: 30,00 MPa; 3: 33,00 MPa; 4: 31,00 MPa; 5: 34,00 MPa; 6: 32,00 MPa",
        "ψ6 0,92", "Limite ψ6 × f1 27,60 MPa", "fck,est 29,00 MPa", "fck especificado 30,00 MPa",
        "Resultado NÃO ATENDE"})
    EXPECT_TRUE(t.contains(QString::fromUtf8(trecho))) << trecho << "\n" << t.toStdString();
  teste::capturar_pdf(caminho, "laudo_conjunto_controle_lote", 2);

  // Three exemplars are fewer than the six the method needs.
  const QString poucos = gerar_laudo_conjunto(lote("L-11", {35, 30, 33}, true)[0]);
  EXPECT_EQ(rodar("qpdf", {"--check", poucos}).codigo, 0);
  const QString tp = simplificado(texto_pdf(poucos));
  EXPECT_TRUE(tp.contains(titulo)) << tp.toStdString();
  EXPECT_TRUE(tp.contains("fck,est NÃO DISPONÍVEL")) << tp.toStdString();
  EXPECT_TRUE(tp.contains("exige pelo menos 6 exemplares completos")) << tp.toStdString();
  // Without an estimate there must be no verdict in either direction.
  EXPECT_FALSE(tp.contains("Resultado ATENDE") || tp.contains("NÃO ATENDE")) << tp.toStdString();

  // One specimen left out of the control: the section stays, with why there is no fck,est.
  const QString misto = gerar_laudo_conjunto(lote("L-13", {35, 30, 33, 31, 34, 32}, true, 12)[0]);
  // Specimen 12 has no exemplar, so exemplar 6 is left with one specimen and shows as INCOMPLETO,
  // and the loose specimen is reported as lacking identification.
  const QString tm = simplificado(texto_pdf(misto));
  EXPECT_TRUE(tm.contains(titulo)) << tm.toStdString();
  EXPECT_TRUE(tm.contains("fck,est NÃO DISPONÍVEL")) << tm.toStdString();
  EXPECT_TRUE(tm.contains("6: INCOMPLETO")) << tm.toStdString();
  EXPECT_TRUE(tm.contains("sem identificação")) << tm.toStdString();

  // The same strengths as L-10 but with no exemplar registered: it is the registration, not the
  // number of cylinders, that brings the section.
  const QString sem = gerar_laudo_conjunto(lote("L-12", {35, 30, 33, 31, 34, 32}, false)[0]);
  EXPECT_FALSE(simplificado(texto_pdf(sem)).contains("CONTROLE ESTATÍSTICO")) << sem.toStdString();
}

// A batch long enough to overflow a file name still gives the group report: its part of the name
// is cut, the document keeps the whole batch.
TEST_F(LaudoConjuntoPdf, LoteLongoCabeNoNomeDoArquivo) {
  QString lote;
  while (lote.size() < 400) lote += QStringLiteral("Traço ção-ê 1:2,5:3 fck 30 MPa usinado ");
  lote = lote.trimmed();
  std::vector<long long> ids;
  for (int i = 0; i < 2; ++i) {
    RegistroSalvar r = ensaio_grupo("CP 10x20", QStringLiteral("CP-%1").arg(i + 1), 25.0 + i);
    r.ensaio.lote_traco = lote;
    ids.push_back(salvar(r));
  }
  const QString caminho = gerar_laudo_conjunto(ids[0]);
  // Everything after this reads the file, so the test stops if it does not exist.
  ASSERT_TRUE(QFileInfo::exists(caminho));
  const QString nome = QFileInfo(caminho).fileName();
  // Blanks and colons turn into underscores, so "1:2,5:3" becomes "1_2,5_3", while accents and the
  // comma stay.
  EXPECT_TRUE(nome.startsWith("REL_2026_000001_Relatorio_Conjunto_Traço_ção-ê_1_2,5_3_fck_30"))
      << nome.toStdString();
  EXPECT_TRUE(nome.endsWith(parte_nome_arquivo(lote) + ".pdf"));
  // Counted in UTF-8 bytes because common file systems limit a name to 255 bytes, not characters;
  // each "ç" or "ã" takes two.
  EXPECT_LT(nome.toUtf8().size(), 220);
  EXPECT_EQ(rodar("qpdf", {"--check", caminho}).codigo, 0);
  EXPECT_TRUE(simplificado(texto_pdf(caminho)).contains(QStringLiteral("Traço ção-ê 1:2,5:3")));
}

// Fields of 10,000 characters stay inside their boxes in the group report too: no word in the
// bottom margin, none drawn over another.
TEST_F(LaudoConjuntoPdf, CamposEnormesFicamDentroDasCaixas) {
  QString frase;
  while (frase.size() < 10000) frase += QStringLiteral("Obra residencial torre norte ");
  // The loop stops past the mark, so the text is cut to exactly 10,000 characters.
  frase.truncate(10000);
  std::vector<long long> ids;
  for (int i = 0; i < 3; ++i) {
    // The index in front keeps the three sample numbers different.
    RegistroSalvar r = ensaio_grupo("CP 10x20", QString::number(i) + frase, 25.0 + i);
    r.ensaio.cliente = frase;
    r.ensaio.obra = frase;
    r.ensaio.lote_traco = frase;
    r.ensaio.observacoes = frase;
    ids.push_back(salvar(r));
  }
  const QString caminho = gerar_laudo_conjunto(ids[0]);
  teste::capturar_pdf(caminho, "laudo_conjunto_campos_enormes");
  EXPECT_EQ(rodar("qpdf", {"--check", caminho}).codigo, 0);
  const QStringList defeitos = teste::defeitos_de_paginacao(caminho);
  EXPECT_TRUE(defeitos.isEmpty()) << defeitos.join('\n').toStdString();
  // The mark of a shortened text must show up: without it the boxes could have passed by dropping
  // text silently.
  EXPECT_TRUE(texto_pdf(caminho).contains(QStringLiteral("…")));
}

// A group report that cannot be written takes no number.
TEST_F(LaudoConjuntoPdf, ArquivoQueNaoPodeSerGravadoNaoGastaNumero) {
  std::vector<long long> ids;
  for (int i = 0; i < 2; ++i)
    ids.push_back(salvar(ensaio_grupo("CP 10x20", QStringLiteral("CP-%1").arg(i + 1), 25.0 + i)));
  const QString laudos = QDir(pasta_.pasta_dados).filePath("laudos");
  const QString guardada = laudos + ".guardada";
  // If the reports folder already exists it is moved aside, since a file cannot take the name
  // while the folder holds it.
  ASSERT_TRUE(!QFileInfo::exists(laudos) || QDir().rename(laudos, guardada));
  {
    // Opening for writing creates the file, and the end of the block closes it before the report
    // is tried.
    QFile ocupa(laudos);  // the folder's name taken by a file
    ASSERT_TRUE(ocupa.open(QIODevice::WriteOnly));
  }
  EXPECT_THROW(gerar_laudo_conjunto(ids[0]), pdf::ErroPdf);
  // The name must be free again for the last report of this test to be written.
  ASSERT_TRUE(QFile::remove(laudos));
  if (QFileInfo::exists(guardada)) {
    ASSERT_TRUE(QDir().rename(guardada, laudos));
  }
  // The count below needs the table to exist, whether or not the failed issue got as far as
  // creating it.
  registro_relatorios::criar_tabela();
  {
    // The block ends the statement and the connection before the next report writes to the same
    // database.
    sql::Conexao c = banco::conectar();
    auto sel = c.preparar("SELECT COUNT(*) FROM relatorios_emitidos");
    sel.passo();
    EXPECT_EQ(sel.inteiro(0), 0);
  }
  // The second attempt gets number 1, which shows that the failed one did not use it up.
  EXPECT_TRUE(QFileInfo(gerar_laudo_conjunto(ids[0])).fileName().startsWith("REL_2026_000001_"));
}

TEST_F(LaudoConjuntoPdf, CincoCilindrosSemDesvioEArquivadoMudaONumero) {
  std::vector<long long> ids;
  for (int i = 0; i < 6; ++i) {
    RegistroSalvar r =
        ensaio_grupo("CP 10x20", QStringLiteral("CP-%1").arg(i + 1), 25.0 + i, "rapido");
    ids.push_back(salvar(r));
  }
  const QString seis = gerar_laudo_conjunto(ids[0]);
  EXPECT_EQ(QFileInfo(seis).fileName(), "REL_2026_000001_Relatorio_Conjunto_L-07.pdf");
  EXPECT_EQ(teste::info_pdf(seis, "Title"), "REL-2026-000001 - Relatório De Ensaio Conjunto");
  EXPECT_EQ(teste::info_pdf(seis, "Author"), "KDX Zezadodid");

  // Archiving changes the set of tests in the group, and a different set is a different document:
  // it gets number 2 instead of reusing number 1.
  gerenciamento_historico::arquivar_ensaio(ids[0]);
  // Asked for through a test that is still in the group, as ids[0] has just left it.
  const QString cinco = gerar_laudo_conjunto(ids[3]);
  EXPECT_EQ(QFileInfo(cinco).fileName(), "REL_2026_000002_Relatorio_Conjunto_L-07.pdf");
  const QString t = simplificado(texto_pdf(cinco));
  EXPECT_TRUE(t.contains("Quantidade Média Menor resultado Maior resultado")) << t.toStdString();
  // The remaining strengths are 26 to 30: mean 28, lowest 26, highest 30. With six cylinders in
  // the earlier test the deviation was printed; with five it must be absent.
  EXPECT_TRUE(t.contains("5 28,00 MPa 26,00 MPa 30,00 MPa")) << t.toStdString();
  EXPECT_FALSE(t.contains("Desvio-padrão"));
  EXPECT_FALSE(t.contains("CP-1 ")) << "an archived test is not listed";
}

// A lab's hundred-thousandth test: its id stays one number in the narrow ID column of each kind
// of results table (shrunk to fit, never split over two lines).
TEST_F(LaudoConjuntoPdf, IdsLongosFicamInteirosNaColunaId) {
  struct Caso {
    const char* tipo;
    const char* modo;
    long long primeiro_id;
  };
  // Six and seven digits, over both modes and both cylinders and blocks, because the results
  // tables differ between them.
  for (const Caso& c : {Caso{"CP 10x20", "avancado", 100000}, Caso{"CP 15x30", "rapido", 987654},
                        Caso{"Bloco 14", "avancado", 1234567}}) {
    SCOPED_TRACE(c.tipo);
    // Each case gets a data folder of its own, besides the fixture's.
    teste::PastaDadosGrupo pasta;
    {
      // The tests before them, of another client.
      sql::Conexao con = banco::conectar();
      // The database gives the next saved test the id after the largest one, so a row at 99999
      // makes the group start at 100000. The assertion on ids.front() below checks this before the
      // report is made.
      con.preparar(
             "INSERT INTO ensaios (id, tipo_amostra, numero_amostra, cliente) "
             "VALUES (?1, 'CP 10x20', 'ANTES', 'Outro')")
          .vincular_todos(c.primeiro_id - 1)
          .executar();
    }
    std::vector<long long> ids;
    for (int i = 0; i < 3; ++i) {
      RegistroSalvar r = ensaio_grupo(QString::fromLatin1(c.tipo), QStringLiteral("A-%1").arg(i),
                                      30.0 + i, QString::fromLatin1(c.modo));
      if (QString::fromLatin1(c.tipo).startsWith("CP")) r.especificos.cp = teste::cp_10x20();
      if (QString::fromLatin1(c.tipo).startsWith("Bloco")) {
        r.especificos.bloco = teste::bloco_14();
        r.ensaio.resistencia_especificada = 4.0;
      }
      ids.push_back(salvar(r));
    }
    ASSERT_EQ(ids.front(), c.primeiro_id);
    const QString caminho = gerar_laudo_conjunto(ids[0]);
    teste::capturar_pdf(caminho, QStringLiteral("laudo_conjunto_id_%1").arg(c.primeiro_id), 1);
    // Kept with its line breaks, so that a number split over two lines stays split.
    const QString t = texto_pdf(caminho);
    for (long long id : ids) {
      // The id has to stand whole between blanks and be followed by its sample, as in "100000
      // A-0". The blank or line start in front keeps the tail of a longer number from matching.
      const QRegularExpression inteiro(QStringLiteral("(^|\\s)%1\\s+A-").arg(id));
      EXPECT_TRUE(t.contains(inteiro)) << id << "\n" << t.toStdString();
    }
  }
}

TEST_F(LaudoConjuntoPdf, PaverDeOutraEspessuraNaoGeraNemNumera) {
  // Only P-2 changes thickness. The report is then asked for through P-1, so the refusal must come
  // from comparing the whole group.
  const auto ids = pavers({36, 37, 38}, [](RegistroSalvar& r, int i) {
    if (i == 1) r.especificos.paver->espessura_nominal_mm = 100.0;
  });
  const QDir laudos(QDir(pasta_.pasta_dados).filePath("laudos"));
  // PDFs that were already in the folder are listed first, so the last check compares before and
  // after instead of expecting an empty folder.
  const QStringList antes = laudos.entryList({"*.pdf"});
  try {
    gerar_laudo_conjunto(ids[0]);
    // Records the failure without leaving the test, so the number count and the folder are still
    // checked.
    ADD_FAILURE() << "gerou";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(),
                 "O grupo contém pavers com classe, modelo, dimensões nominais, placa ou critério "
                 "de resistência diferentes. Gere relatórios separados.");
  }
  registro_relatorios::criar_tabela();
  sql::Conexao c = banco::conectar();
  auto sel = c.preparar("SELECT COUNT(*) FROM relatorios_emitidos");
  sel.passo();
  EXPECT_EQ(sel.inteiro(0), 0);
  EXPECT_EQ(laudos.entryList({"*.pdf"}), antes);
}

}  // namespace
}  // namespace korva::laudo
