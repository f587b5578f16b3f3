// The CSV export on a real database file, read back by Python's csv module the way a script or a
// spreadsheet would: every value equal to the database's, texts never run as formulas, and no
// half-written file when the export is cancelled or cannot be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "ferramentas_pdf.h"
#include "reports/exportacao_csv.h"
#include "reports/laudo_elementos.h"
#include "reports/laudo_individual.h"
#include "storage/banco_teste.h"
#include "storage/registro_relatorios.h"

namespace korva::exportacao_csv {
namespace {

// The file's rows as Python's csv module reads them (";" and the byte-order mark of Brazilian
// spreadsheets).
std::vector<QStringList> ler_csv(const QString& caminho) {
  // With newline='' Python leaves line breaks inside quoted fields to the csv module. The rows
  // come back as JSON because fields may hold semicolons, quotes and line breaks that plain output
  // could not keep apart.
  const auto s = teste::executar(QStringLiteral("python3"),
                                 {"-c",
                                  "import csv, json, sys\n"
                                  "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                  "    print(json.dumps(list(csv.reader(f, delimiter=';'))))",
                                  caminho});
  // This failure does not stop the function: a failed run goes on with whatever was printed,
  // normally nothing, and gives no rows. That is why callers assert the number of rows before
  // indexing them.
  EXPECT_EQ(s.codigo, 0) << s.erros.toStdString();
  std::vector<QStringList> linhas;
  for (const QJsonValue& l : QJsonDocument::fromJson(s.texto.toUtf8()).array()) {
    QStringList campos;
    for (const QJsonValue& c : l.toArray()) campos << c.toString();
    linhas.push_back(campos);
  }
  return linhas;
}

// Turns "25,25" back into 25.25 and an empty field into no value, so a database null and a zero
// stay distinct.
std::optional<double> ler_numero(const QString& campo) {
  if (campo.isEmpty()) return std::nullopt;
  // The check must come before the comma is replaced, because afterwards a decimal point or a
  // thousands separator could not be told from a correct comma.
  EXPECT_FALSE(campo.contains(QLatin1Char('.'))) << campo.toStdString();
  bool ok = false;
  const double v = QString(campo).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  EXPECT_TRUE(ok) << campo.toStdString();
  return v;
}

// Each test gets a database and an output folder of its own; only the data folder is shared by the
// suite.
class ExportacaoCsv : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
  }
  void SetUp() override {
    // Generating a report ends in opening the PDF. This replacement reports success without
    // starting a viewer, and TearDown removes it so that it does not leak into other tests of the
    // same program.
    laudo::definir_abridor_pdf([](QString) { return true; });
  }
  void TearDown() override { laudo::definir_abridor_pdf({}); }

  teste::BancoTemporario banco_;
  QTemporaryDir saida_;
};

TEST_F(ExportacaoCsv, CadaValorLidoDeVoltaIgualAoDoBanco) {
  RegistroSalvar a;
  a.ensaio.tipo_amostra = QStringLiteral("CP 10x20");
  a.ensaio.numero_amostra = QStringLiteral("-12");  // would be a formula without the prefix
  // Holds both the quote and the field separator, so the row splits in the wrong place unless the
  // field is quoted and its quotes are doubled.
  a.ensaio.cliente = QStringLiteral("Construtora \"Ávila\"; Filhos");
  a.ensaio.obra = QStringLiteral("=HYPERLINK(\"http://x\")");
  a.ensaio.lote_traco = QStringLiteral("L1");
  a.ensaio.data_moldagem = QStringLiteral("01/02/2026");
  a.ensaio.data_ensaio = QStringLiteral("01/03/2026");
  a.ensaio.idade_dias = 28;
  a.ensaio.resistencia_especificada = 25.0;
  a.ensaio.area_dm2 = 0.7853981633974483;
  a.ensaio.carga_max_tf = 25.25;
  a.ensaio.forca_max_kn = 247.6179125;
  // The nearest double prints in full as 0.30000000000000004, so an export rounded to fewer digits
  // fails the exact comparison below.
  a.ensaio.resistencia_mpa = 0.1 + 0.2;  // no short decimal reads back to it
  a.ensaio.taxa_media_mpa_s = 0.45;
  a.ensaio.percentual_tempo_faixa = 92.5;
  // The line break must stay inside the field; read as the end of a row, it would change the row
  // count asserted below.
  a.ensaio.observacoes = QStringLiteral("Primeira linha\nsegunda; com \"aspas\"");
  a.ensaio.status = QStringLiteral("ROMPIMENTO DETECTADO");
  a.especificos.cp = DadosCp{};
  a.especificos.cp->diametro_medio_mm = 100.05;
  a.especificos.cp->altura_medida_mm = 200.1;
  const long long id_a = banco::salvar_ensaio(a);
  RegistroSalvar b;  // almost everything null
  b.ensaio.tipo_amostra = QStringLiteral("Bloco 14");
  b.ensaio.numero_amostra = QStringLiteral("@B2");
  // Large enough to show a thousands separator if the number were formatted for display.
  b.ensaio.resistencia_mpa = 1234567.125;
  const long long id_b = banco::salvar_ensaio(b);
  // Only the first test gets a report, so the number and code columns are checked both filled and
  // empty.
  laudo::gerar_laudo_individual(id_a);

  const QString caminho = saida_.filePath("ensaios.csv");
  // The ids are out of saving order and one does not exist. The result counts the rows written,
  // not the ids asked for.
  ASSERT_EQ(exportar_ensaios(caminho, {id_b, id_a, 999999}), 2u);
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Checked on the raw bytes because ler_csv decodes with utf-8-sig, which drops the mark when
  // present and accepts a file without it.
  EXPECT_TRUE(f.read(3) == "\xEF\xBB\xBF");

  const std::vector<QStringList> linhas = ler_csv(caminho);
  ASSERT_EQ(linhas.size(), 3u);
  const QStringList& cab = linhas[0];
  // Equal widths make a column index found in the header valid in each row below.
  for (const QStringList& l : linhas) ASSERT_EQ(l.size(), cab.size());
  // Columns are found by their header text, so moving one does not break the test but renaming one
  // does.
  const auto col = [&](const char* nome) {
    const int i = cab.indexOf(QString::fromUtf8(nome));
    EXPECT_GE(i, 0) << nome;
    return i;
  };
  // Units are in the header.
  for (const char* nome : {"Carga máxima (tf)", "Força máxima (kN)", "Resistência (MPa)",
                           "Área (dm²)", "Idade (dias)", "Taxa média (MPa/s)"})
    col(nome);

  // In the order asked for; the missing id is skipped.
  const std::vector<std::pair<long long, const QStringList*>> esperadas{{id_b, &linhas[1]},
                                                                        {id_a, &linhas[2]}};
  for (const auto& [id, linha] : esperadas) {
    // The expected values are read again from the database, not taken from the structs above, so
    // the file is compared with what was really stored. The dereference needs the id to exist,
    // which is why 999999 is not in the list.
    const RegistroEnsaio e = *banco::buscar_ensaio(id);
    const QStringList& l = *linha;
    const auto texto = [&](const char* nome) {
      QString v = l[col(nome)];
      // Removes the one apostrophe that keeps a formula as text: "'-12" is compared as "-12". This
      // works because none of the stored texts starts with an apostrophe.
      if (v.startsWith(QLatin1Char('\''))) v.remove(0, 1);
      return v;
    };
    EXPECT_EQ(ler_numero(l[col("ID")]), static_cast<double>(id));
    EXPECT_EQ(texto("Tipo de amostra"), e.tipo_amostra);
    EXPECT_EQ(texto("Nº da amostra"), e.numero_amostra);
    EXPECT_EQ(texto("Cliente"), e.cliente.isNull() ? QString("") : e.cliente);
    EXPECT_EQ(texto("Obra"), e.obra.isNull() ? QString("") : e.obra);
    EXPECT_EQ(texto("Observações"), e.observacoes.isNull() ? QString("") : e.observacoes);
    EXPECT_EQ(texto("Data do ensaio"), e.data_ensaio.isNull() ? QString("") : e.data_ensaio);
    EXPECT_EQ(ler_numero(l[col("Idade (dias)")]),
              e.idade_dias ? std::optional<double>(*e.idade_dias) : std::nullopt);
    // Exact equality between optional doubles, with no tolerance: the decimal text must read back
    // to the same bits, and a null must come out as an empty field.
    EXPECT_EQ(ler_numero(l[col("Área (dm²)")]), e.area_dm2);
    EXPECT_EQ(ler_numero(l[col("Carga máxima (tf)")]), e.carga_max_tf);
    EXPECT_EQ(ler_numero(l[col("Força máxima (kN)")]), e.forca_max_kn);
    EXPECT_EQ(ler_numero(l[col("Resistência (MPa)")]), e.resistencia_mpa);
    EXPECT_EQ(ler_numero(l[col("Taxa média (MPa/s)")]), e.taxa_media_mpa_s);
    EXPECT_EQ(ler_numero(l[col("Tempo na faixa (%)")]), e.percentual_tempo_faixa);
  }
  // The cylinder's mean dimensions from its family row; none for a test without one.
  EXPECT_EQ(ler_numero(linhas[2][col("Diâmetro (mm)")]), 100.05);
  EXPECT_EQ(ler_numero(linhas[2][col("Altura (mm)")]), 200.1);
  for (const char* nome :
       {"Diâmetro (mm)", "Altura (mm)", "Comprimento (mm)", "Largura (mm)", "Espessura (mm)"})
    EXPECT_EQ(linhas[1][col(nome)], QString()) << nome;
  // What a spreadsheet would run is kept as text.
  EXPECT_TRUE(linhas[2][col("Obra")].startsWith(QStringLiteral("'=")));
  // The csv module does not remove the apostrophe; it is part of the field's content.
  EXPECT_EQ(linhas[1][col("Nº da amostra")], QStringLiteral("'@B2"));
  // The individual report's number and the code printed on it; none for a test without one.
  const auto registro = registro_relatorios::propor_numero(laudo::TIPO_INDIVIDUAL, {id_a});
  // An id shows that the number was already recorded when the report was generated, and is not
  // just a proposal for a new one.
  ASSERT_TRUE(registro.id.has_value());
  // The code is derived again from the record, the issuer, the sample number and the equipment.
  // The exported one must match, or a reader could not check the printed report against the file.
  const QString codigo = laudo::gerar_codigo_verificacao(
                             registro, laudo::TIPO_INDIVIDUAL, laudo::carregar_dados_emissor(),
                             QStringList{a.ensaio.numero_amostra}, laudo::obter_equipamento(id_a))
                             .codigo;
  EXPECT_EQ(linhas[2][col("Nº do laudo")], registro.numero_relatorio);
  EXPECT_EQ(linhas[2][col("Código de verificação")], codigo);
  EXPECT_EQ(linhas[1][col("Nº do laudo")], QString());
  EXPECT_EQ(linhas[1][col("Código de verificação")], QString());
}

// A test saved before equipment snapshots existed: its equipment is the current profile, looked up
// (the lookup creates its table) while the export is reading the file.
TEST_F(ExportacaoCsv, LaudoDeEnsaioSemEquipamentoGuardado) {
  const long long id = banco_.inserir_ensaio(QStringLiteral("CP-9"));
  // The INSERT below goes straight to SQL and needs the table to exist.
  registro_relatorios::criar_tabela();
  banco_.executar("DROP TABLE IF EXISTS equipamento_ensaio");
  sql::Conexao c = banco::conectar();
  // The row is written by hand so that no report is generated. Its key joins the type and the test
  // id, as in "INDIVIDUAL:1", which lets propor_numero find this record.
  c.preparar(
       "INSERT INTO relatorios_emitidos (chave_documento, tipo_relatorio, ano_emissao, "
       "sequencial_ano, numero_relatorio, ids_ensaios, criado_em) VALUES (?1, 'INDIVIDUAL', "
       "2026, 7, 'REL-2026-000007', ?2, '2026-03-01T10:00:00')")
      .vincular_todos(QStringLiteral("INDIVIDUAL:%1").arg(id), QString::number(id))
      .executar();
  const auto registro = registro_relatorios::propor_numero(laudo::TIPO_INDIVIDUAL, {id});
  const QString codigo = laudo::gerar_codigo_verificacao(
                             registro, laudo::TIPO_INDIVIDUAL, laudo::carregar_dados_emissor(),
                             QStringList{"CP-9"}, laudo::obter_equipamento(id))
                             .codigo;
  // Working out the expected code has just created the table again. It is dropped once more so
  // that the export meets the database without it; there is no IF EXISTS because the table must be
  // there by now.
  banco_.executar("DROP TABLE equipamento_ensaio");

  const QString caminho = saida_.filePath("ensaios.csv");
  // A repeated id gives a repeated row. The first row is looked up without the table and the
  // second after that lookup, and both must carry the same code.
  ASSERT_EQ(exportar_ensaios(caminho, {id, id}), 2u);
  const std::vector<QStringList> linhas = ler_csv(caminho);
  ASSERT_EQ(linhas.size(), 3u);
  const int col = static_cast<int>(linhas[0].indexOf(QStringLiteral("Código de verificação")));
  EXPECT_EQ(linhas[1][col], codigo);
  EXPECT_EQ(linhas[2][col], codigo);
}

// Text is quoted even when nothing in it requires quotes. The apostrophe goes inside them and
// inner quotes are doubled, so ="a" becomes "'=""a""".
TEST(CampoCsv, TextoQueSeriaFormulaGanhaApostrofo) {
  struct Caso {
    const char* valor;
    const char* campo;
  };
  const Caso casos[] = {
      {"=1+1", "\"'=1+1\""},
      {"+5511999", "\"'+5511999\""},
      {"-2", "\"'-2\""},
      {"@SOMA(A1)", "\"'@SOMA(A1)\""},
      {"=\"a\"", "\"'=\"\"a\"\"\""},
      {"CP-1", "\"CP-1\""},  // only the first character counts
      {" =1", "\" =1\""},    // nor a blank before it
      {"", "\"\""},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(campo_texto(QString::fromUtf8(c.valor)), QString::fromUtf8(c.campo)) << c.valor;
  // A null text gives a field with nothing in it, while an empty text, the last case above, gives
  // a pair of quotes. The file thus keeps the two apart.
  EXPECT_EQ(campo_texto(QString()), QString());
}

// Numbers are written without an exponent, without padding zeros and without quotes: 1e-7 gives
// 0,0000001 and 100.0 gives 100. A missing value gives an empty field, not a zero.
TEST(CampoCsv, NumeroComVirgulaEmQualquerLocale) {
  EXPECT_EQ(campo_numero(25.25), QStringLiteral("25,25"));
  EXPECT_EQ(campo_numero(-0.5), QStringLiteral("-0,5"));
  EXPECT_EQ(campo_numero(100.0), QStringLiteral("100"));
  EXPECT_EQ(campo_numero(1e-7), QStringLiteral("0,0000001"));
  EXPECT_EQ(campo_numero(std::nullopt), QString());
}

TEST_F(ExportacaoCsv, CanceladaOuSemGravarNaoDeixaMeioArquivo) {
  // There must be more than 500 tests, so that the callback cancels while rows are still left to
  // write.
  std::vector<long long> ids;
  for (int i = 0; i < 600; ++i)
    ids.push_back(banco_.inserir_ensaio(QStringLiteral("CP-%1").arg(i)));
  const QString caminho = saida_.filePath("ensaios.csv");
  {
    // The inner block closes this file, and so flushes it, before the export works on the same
    // path.
    QFile antigo(caminho);
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("antigo");
  }
  std::vector<std::size_t> chamadas;
  const auto cancelar_no_meio = [&](std::size_t feitos, std::size_t total) {
    EXPECT_EQ(total, ids.size());
    chamadas.push_back(feitos);
    // Returning false stops the export. At 500 the condition 500 < 500 is false, so the call that
    // reports 500 is the last.
    return feitos < 500;
  };
  EXPECT_EQ(exportar_ensaios(caminho, ids, cancelar_no_meio), std::nullopt);
  // Progress is reported before the first row and then every 250 rows.
  EXPECT_EQ(chamadas, (std::vector<std::size_t>{0, 250, 500}));
  QFile lido(caminho);
  ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
  // A cancelled export leaves the earlier file as it was, and the listing below finds no second
  // file beside it.
  EXPECT_EQ(lido.readAll(), QByteArray("antigo"));
  lido.close();
  EXPECT_EQ(QDir(saida_.path()).entryList(QDir::Files), QStringList{"ensaios.csv"});

  try {
    exportar_ensaios(saida_.filePath("nao/existe/ensaios.csv"), ids);
    // Reached only if the export returns normally; without this line the test would pass when
    // nothing is thrown.
    ADD_FAILURE() << "exportou para uma pasta que não existe";
  } catch (const ErroExportacao& e) {
    EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Não foi possível criar o arquivo")))
        << e.what();
  }
}

TEST_F(ExportacaoCsv, CurvaDeCadaEnsaioEmTempoCargaETensao) {
  RegistroSalvar r;
  r.ensaio.tipo_amostra = QStringLiteral("CP 10x20");
  r.ensaio.numero_amostra = QStringLiteral("CP/7");
  // One tf is 9806.65 N and this area is 9806.65 mm², so load and stress have the same number and
  // each row can be checked against itself.
  r.ensaio.area_dm2 = 0.980665;  // 1 MPa is 1 tf
  const long long com_area = banco::salvar_ensaio(r, {{0.0, 0.0}, {0.5, 2.5}, {1.25, 10.0}});
  // The stored points are time and stress; the load is derived from the area. The same record is
  // saved again under the same number "CP/7", so neither the slash nor the repeated number may
  // cost a file.
  r.ensaio.area_dm2.reset();
  const long long sem_area = banco::salvar_ensaio(r, {{0.0, 3.0}});
  const long long sem_pontos = banco::salvar_ensaio(r);

  const std::vector<QString> arquivos =
      exportar_curvas(saida_.filePath("curvas"), {com_area, sem_area, sem_pontos});
  // The test without points gives no file, and the two paths come in the order of the ids.
  ASSERT_EQ(arquivos.size(), 2u);
  std::vector<QStringList> linhas = ler_csv(arquivos[0]);
  ASSERT_EQ(linhas.size(), 4u);
  EXPECT_EQ(linhas[0], (QStringList{"Tempo (s)", "Carga (tf)", "Tensão (MPa)"}));
  // Starts at 1 to skip the header row.
  for (std::size_t i = 1; i < linhas.size(); ++i) {
    EXPECT_EQ(linhas[i][1], linhas[i][2]);
    EXPECT_NEAR(*ler_numero(linhas[i][1]), *ler_numero(linhas[i][2]), 1e-9);
  }
  EXPECT_EQ(linhas[3][0], QStringLiteral("1,25"));
  linhas = ler_csv(arquivos[1]);  // no area: no load, the rest still there
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[1], (QStringList{"0", "", "3"}));
}

}  // namespace
}  // namespace korva::exportacao_csv
