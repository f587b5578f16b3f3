// The test database on real files: the migration of an older file (checked with the sqlite3
// program as an independent reader), the round trip of a save for each family, a failed save that
// leaves nothing, the curve points, the group lookup and the cascading delete.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "storage/banco.h"

namespace korva {
namespace {

// Gives each test a database file of its own in a temporary directory and points the storage code
// at it. The fixture only sets the path: a test has to call criar_banco, or build the file by
// hand, before it saves or reads a test.
class Banco : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs against a path in a
    // directory that could not be made.
    ASSERT_TRUE(dir_.isValid());
    arquivo_ = dir_.filePath("kdx_ensaios.db");
    banco::definir_caminho_banco(arquivo_);
  }
  // Runs before dir_ is destroyed, so the storage code has already let go of the path when the
  // directory is removed.
  void TearDown() override { banco::definir_caminho_banco({}); }

  // The sqlite3 program's output for one command on the file.
  QString sqlite3(const QString& comando) const {
    // The arguments go to the program as a list, with no shell between, so quotes, bars and
    // asterisks in the SQL need no escaping.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {arquivo_, comando});
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so work only in
    // void functions.
    EXPECT_TRUE(p.waitForFinished(10000)) << "sqlite3 não terminou";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Trimming drops the final line break only at the ends of the output; breaks between rows
    // stay, so a two-row answer compares as "text\nnull".
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }

  // Column names of a table, in order, as sqlite3 lists them.
  QStringList colunas(const QString& tabela) const {
    QStringList nomes;
    for (const QString& linha : sqlite3("PRAGMA table_info(" + tabela + ")").split('\n'))
      nomes << linha.section('|', 1, 1);
    return nomes;
  }

  // First column of the first row, or -1 when there is no row, a value no COUNT can give. It opens
  // its own connection, so it sees only what has been committed.
  long long contar(const char* sql) {
    sql::Conexao c = banco::conectar();
    sql::Comando cmd = c.preparar(sql);
    return cmd.passo() ? cmd.inteiro(0) : -1;
  }

  // Removes the directory, with the database and any file left beside it, when the fixture is
  // destroyed.
  QTemporaryDir dir_;
  QString arquivo_;
};

// Every column of the row filled, except the ones left null on purpose.
RegistroEnsaio ensaio_completo(const QString& tipo, const QString& modo) {
  // The id, criado_em, origem and the cloud members stay at their defaults: the tests that compare
  // a whole record set them from what the save is expected to write.
  RegistroEnsaio e;
  e.tipo_amostra = tipo;
  e.numero_amostra = QStringLiteral("12-A");
  e.cliente = QStringLiteral("Construtora Ação");
  e.obra = QStringLiteral("Edifício Ipê");
  e.lote_traco = QStringLiteral("L7");
  e.numero_nf = QStringLiteral("NF 555");
  e.data_moldagem = QStringLiteral("06/02/2026");
  e.data_ensaio = QStringLiteral("06/03/2026");
  // Agrees with the dates read as day/month/year: 6 February to 6 March 2026 is 28 days. Read as
  // month/day they would be one day apart.
  e.idade_dias = 28;
  e.resistencia_especificada = 30.0;
  e.operador = QStringLiteral("");  // blank, stored as an empty text
  e.observacoes = QString();        // missing, stored as null
  e.area_dm2 = 0.785398;
  e.pressao_max_bar = 312.5;
  e.carga_max_tf = 25.25;
  // The figures agree with each other: 25.25 tf x 9.80665 = 247.62 kN, and 247620 N over 7853.98
  // mm2 (0.785398 dm2) = 31.53 MPa. The same ones serve for blocks and pavers too, as these tests
  // check storage and not the calculation.
  e.forca_max_kn = 247.62;
  e.resistencia_mpa = 31.53;
  e.status = QStringLiteral("ROMPIMENTO DETECTADO");
  e.capacidade_prensa_tf = 100.0;
  e.taxa_media_mpa_s = 0.45;
  // A missing number amid filled ones: it has to come back as none and not as 0.
  e.percentual_tempo_faixa = std::nullopt;
  e.taxa_min_referencia = 0.3;
  e.taxa_max_referencia = 0.8;
  e.referencia_taxa = QStringLiteral("ABNT NBR 5739");
  e.modo_ensaio = modo;
  return e;
}

DadosCp cp_completo() {
  DadosCp cp;
  cp.area_mm2 = 7853.98;
  cp.fator_correcao_hd = 0.97;
  cp.diametro_1_mm = 100.1;
  cp.diametro_2_mm = 99.9;
  // The mean of the two diameters, (100.1 + 99.9) / 2. The two differ so that swapped columns
  // would show.
  cp.diametro_medio_mm = 100.0;
  cp.altura_medida_mm = 160.0;
  cp.diametro_calculo_mm = 100.0;
  cp.altura_calculo_mm = 160.0;
  // Left out although 160 / 100 would give 1.6, so a read that worked the value out instead of
  // returning the stored null would fail.
  cp.relacao_hd = std::nullopt;
  cp.origem_dimensoes = QStringLiteral("medida");
  cp.medidas_informadas = true;
  // The opposite of the default of 1 that the migration test finds on this column: a save that
  // left the column out would read back as true.
  cp.valido = false;
  cp.preparacao_extremidades = QStringLiteral("Retífica");
  cp.classe_maquina = QStringLiteral("1");
  cp.tipo_ruptura = QStringLiteral("B");
  cp.exemplar = QString();
  cp.referencia_norma = QStringLiteral("ABNT NBR 5739:2018");
  cp.dados_avancados_completos = true;
  return cp;
}

DadosBloco bloco_completo() {
  DadosBloco b;
  b.area_bruta_mm2 = 54740.0;
  b.classe_uso = QStringLiteral("A");
  b.amostra_tipo = QStringLiteral("Contraprova");
  b.comprimento_nominal_mm = 390.0;
  b.largura_nominal_mm = 140.0;
  b.altura_nominal_mm = 190.0;
  // The nine measurements all differ, the tenths giving the position (largura_2 is 140.2, altura_3
  // is 190.3), so a value bound to the wrong one of these columns is seen.
  b.comprimento_1_mm = 390.1;
  b.comprimento_2_mm = 390.2;
  b.comprimento_3_mm = 390.3;
  b.largura_1_mm = 140.1;
  b.largura_2_mm = 140.2;
  b.largura_3_mm = 140.3;
  b.altura_1_mm = 190.1;
  b.altura_2_mm = 190.2;
  b.altura_3_mm = 190.3;
  b.comprimento_medio_mm = 390.2;
  b.largura_media_mm = 140.2;
  b.altura_media_mm = 190.2;
  b.regularizacao = QStringLiteral("Pasta de cimento");
  b.preparo = QStringLiteral("Saturado");
  b.preparo_estufa = true;
  b.umidade_1_pct = 4.1;
  // The gap sits between two filled values, so a null that shifted its neighbours by one column
  // would show. The mean below is that of the two present: (4.1 + 4.3) / 2 = 4.2.
  b.umidade_2_pct = std::nullopt;
  b.umidade_3_pct = 4.3;
  b.umidade_media_pct = 4.2;
  b.validacao_umidade = QString();
  b.inspecao_visual = QStringLiteral("Não conforme");
  b.referencia_norma = QStringLiteral("ABNT NBR 6136");
  // False here and true in the cylinder and the paver, so the flag is checked both ways across the
  // families.
  b.dados_avancados_completos = false;
  return b;
}

// The parameter has three states: conforming, not conforming and not checked (nullopt). The last
// must not turn into false on its way through the file.
DadosPaver paver_completo(std::optional<bool> dimensoes_conformes) {
  DadosPaver p;
  p.modelo = QStringLiteral("Retangular");
  p.perfil_classe = QStringLiteral("Tráfego de pedestres");
  p.codigo_classe = QStringLiteral("P35");
  p.tipo_pavimento = QStringLiteral("Calçada");
  p.tipo_componente = QStringLiteral("Peça");
  p.tipo_solicitacao = QStringLiteral("Leve");
  p.comprimento_nominal_mm = 200.0;
  p.largura_nominal_mm = 100.0;
  p.espessura_nominal_mm = 80.0;
  p.indice_forma = 2.5;
  p.massa_medida_g = 3610.0;
  p.massa_referencia_g = 3600.0;
  // From the two masses above: (3610 - 3600) / 3600 = 0.28 %.
  p.desvio_massa_percentual = 0.28;
  p.comprimento_mm = {200.1, 200.2, 200.3};
  // A null in the middle of the array, to prove that each element keeps its own numbered column:
  // it must leave largura_2_mm null and put 100.3 in largura_3_mm.
  p.largura_mm = {100.1, std::nullopt, 100.3};
  p.espessura_mm = {80.1, 80.2, 80.3};
  p.comprimento_medio_mm = 200.2;
  p.largura_media_mm = 100.2;
  p.espessura_media_mm = 80.2;
  p.fator_p = 0.95;
  p.diametro_placa_mm = 85.0;
  // The area of a disc of the diameter above: pi / 4 x 85 x 85 = 5674.5.
  p.area_carregamento_mm2 = 5674.5;
  p.tensao_base_mpa = 38.4;
  p.resistencia_minima_28_dias_mpa = 35.0;
  p.resistencia_minima_aplicavel_mpa = std::nullopt;
  p.instalacao_antecipada = true;
  p.dimensoes_conformes = dimensoes_conformes;
  p.observacao_dimensional = QString();
  p.referencia_norma = QStringLiteral("ABNT NBR 9781");
  p.dados_avancados_completos = true;
  return p;
}

// Pairs of time and strength, already in time order, which is the order the curve is read back in,
// so a test can compare the result with this list directly.
const std::vector<PontoCurva> TRES_PONTOS = {{0.2, 1.5}, {0.4, 3.25}, {0.6, 4.0}};

TEST_F(Banco, ArquivoAntigoGanhaAsColunasNovasNaOrdemESeusEnsaiosContinuamLegiveis) {
  {
    // The old schema is written with plain SQL because criar_banco would make the current one. It
    // has no ensaio_bloco table at all, which the migration must create. The inner scope closes
    // this connection before sqlite3 and the migration open the file.
    sql::Conexao c(arquivo_, 1000);
    c.executar(R"(
      CREATE TABLE ensaios (id INTEGER PRIMARY KEY AUTOINCREMENT, tipo_amostra TEXT NOT NULL,
        numero_amostra TEXT NOT NULL, cliente TEXT, obra TEXT, lote_traco TEXT,
        data_moldagem TEXT, data_ensaio TEXT, idade_dias INTEGER, resistencia_especificada REAL,
        operador TEXT, observacoes TEXT, area_dm2 REAL, pressao_max_bar REAL, carga_max_tf REAL,
        forca_max_kn REAL, resistencia_mpa REAL, status TEXT, criado_em TEXT);
      CREATE TABLE ensaio_paver (ensaio_id INTEGER PRIMARY KEY REFERENCES ensaios(id)
        ON DELETE CASCADE, modelo TEXT, perfil_classe TEXT, codigo_classe TEXT,
        tipo_pavimento TEXT, tipo_componente TEXT, tipo_solicitacao TEXT,
        comprimento_nominal_mm REAL, largura_nominal_mm REAL, espessura_nominal_mm REAL,
        indice_forma REAL, massa_medida_g REAL, massa_referencia_g REAL,
        desvio_massa_percentual REAL, comprimento_1_mm REAL, comprimento_2_mm REAL,
        comprimento_3_mm REAL, largura_1_mm REAL, largura_2_mm REAL, largura_3_mm REAL,
        espessura_1_mm REAL, espessura_2_mm REAL, espessura_3_mm REAL,
        comprimento_medio_mm REAL, largura_media_mm REAL, espessura_media_mm REAL,
        fator_p REAL, diametro_placa_mm REAL, area_carregamento_mm2 REAL, tensao_base_mpa REAL,
        resistencia_minima_28_dias_mpa REAL, resistencia_minima_aplicavel_mpa REAL,
        instalacao_antecipada INTEGER NOT NULL DEFAULT 0, dimensoes_conformes INTEGER,
        observacao_dimensional TEXT, referencia_norma TEXT);
      CREATE TABLE ensaio_cp (ensaio_id INTEGER PRIMARY KEY REFERENCES ensaios(id)
        ON DELETE CASCADE, diametro_1_mm REAL, diametro_2_mm REAL, diametro_medio_mm REAL,
        altura_medida_mm REAL, diametro_calculo_mm REAL, altura_calculo_mm REAL,
        relacao_hd REAL, fator_correcao_hd REAL, origem_dimensoes TEXT,
        preparacao_extremidades TEXT, classe_maquina TEXT, tipo_ruptura TEXT, exemplar TEXT,
        dados_avancados_completos INTEGER NOT NULL DEFAULT 0, referencia_norma TEXT);
      CREATE TABLE pontos_ensaio (id INTEGER PRIMARY KEY AUTOINCREMENT,
        ensaio_id INTEGER NOT NULL REFERENCES ensaios(id) ON DELETE CASCADE,
        tempo_s REAL NOT NULL, resistencia_mpa REAL NOT NULL);
      INSERT INTO ensaios (tipo_amostra, numero_amostra, cliente, data_ensaio, resistencia_mpa,
        criado_em) VALUES ('CP 10x20', '1', 'Cliente', '05/03/2020', 25.5, '05/03/2020 10:00:00');
      INSERT INTO ensaios (tipo_amostra, numero_amostra, cliente, data_ensaio, resistencia_mpa,
        criado_em) VALUES ('Piso intertravado', '2', 'Cliente', '05/03/2020', 36.0,
        '05/03/2020 10:05:00');
      INSERT INTO ensaio_cp (ensaio_id, diametro_1_mm, fator_correcao_hd) VALUES (1, 100.1, 0.98);
      INSERT INTO ensaio_paver (ensaio_id, modelo, dimensoes_conformes) VALUES (2, 'Retangular', 1);
      INSERT INTO pontos_ensaio (ensaio_id, tempo_s, resistencia_mpa) VALUES (1, 0.2, 1.0),
        (1, 0.4, 2.0);
    )");
  }
  // Taken before the migration, so the checks below can ask for the old columns untouched and in
  // place, followed by the new ones.
  const QStringList ensaios_antes = colunas("ensaios");
  const QStringList cp_antes = colunas("ensaio_cp");
  const QStringList paver_antes = colunas("ensaio_paver");

  banco::criar_banco();

  // SQLite appends an added column at the end of the table, so this list also fixes the order in
  // which the migration adds them.
  EXPECT_EQ(colunas("ensaios"),
            (ensaios_antes + QStringList{"capacidade_prensa_tf", "taxa_media_mpa_s",
                                         "percentual_tempo_faixa", "taxa_min_referencia",
                                         "taxa_max_referencia", "referencia_taxa", "modo_ensaio",
                                         "cloud_test_id", "cloud_updated_at", "origem",
                                         "cloud_installation_id", "numero_nf"}));
  EXPECT_EQ(colunas("ensaio_cp"),
            (cp_antes + QStringList{"area_mm2", "medidas_informadas", "valido"}));
  EXPECT_EQ(colunas("ensaio_paver"), (paver_antes + QStringList{"dados_avancados_completos"}));
  // The key ensaio_id plus the 29 members of DadosBloco.
  EXPECT_EQ(colunas("ensaio_bloco").size(), 30);
  // The declarations of the added flags: cid|name|type|notnull|default|pk.
  EXPECT_TRUE(sqlite3("PRAGMA table_info(ensaios)").contains("|origem|TEXT|1|'LOCAL'|0"));
  // SQLite accepts a NOT NULL column on an existing table only with a non-null default, and that
  // default is what the old rows then show: LOCAL for origem, 1 for valido.
  EXPECT_TRUE(sqlite3("PRAGMA table_info(ensaio_cp)").contains("|valido|INTEGER|1|1|0"));

  const std::vector<RegistroEnsaio> lidos = banco::listar_ensaios();
  ASSERT_EQ(lidos.size(), 2u);
  // Newest first: the paver, inserted second, heads the list.
  EXPECT_EQ(lidos[0].id, 2);
  EXPECT_EQ(lidos[1].id, 1);
  for (const RegistroEnsaio& e : lidos) {
    EXPECT_TRUE(e.modo_ensaio.isEmpty());
    EXPECT_EQ(e.origem, "LOCAL");
    // isNull and not isEmpty: a note number that did not exist in the old file must be missing,
    // not blank.
    EXPECT_TRUE(e.numero_nf.isNull());
    EXPECT_EQ(e.cliente, "Cliente");
  }
  EXPECT_EQ(lidos[1].resistencia_mpa, 25.5);
  EXPECT_EQ(lidos[1].criado_em, "05/03/2020 10:00:00");
  const std::optional<DadosCp> cp = banco::buscar_cp_ensaio(1);
  ASSERT_TRUE(cp);
  EXPECT_EQ(cp->diametro_1_mm, 100.1);
  // No area was recorded in the old row, and the read does not derive one from the diameter.
  EXPECT_FALSE(cp->area_mm2);
  EXPECT_TRUE(cp->valido);  // older cylinders count as valid
  EXPECT_FALSE(cp->medidas_informadas);
  const DadosEspecificos paver = banco::buscar_dados_especificos_ensaio(2);
  ASSERT_TRUE(paver.paver);
  // Comparing the optional with true fails for false and for no value alike, so the old 1 must
  // have survived as a real value.
  EXPECT_EQ(paver.paver->dimensoes_conformes, true);
  EXPECT_FALSE(paver.paver->dados_avancados_completos);
  EXPECT_EQ(banco::contar_pontos_ensaio(1), 2);

  // A second run changes nothing, schema or rows.
  const QString antes = sqlite3(".dump");
  banco::criar_banco();
  EXPECT_EQ(sqlite3(".dump"), antes);

  // In the migrated file numero_nf is the last column: a new test still reads back whole.
  RegistroSalvar novo{ensaio_completo("CP 10x20", "avancado"), {cp_completo(), {}, {}}};
  const long long id = banco::salvar_ensaio(novo);
  // The numbering goes on from the two rows of the old file.
  EXPECT_EQ(id, 3);
  const std::optional<RegistroEnsaio> lido = banco::buscar_ensaio(id);
  ASSERT_TRUE(lido);
  // The id and the creation time are set by the save, so they are copied into the expected record;
  // the remaining members must match what was sent.
  novo.ensaio.id = id;
  novo.ensaio.criado_em = lido->criado_em;
  EXPECT_EQ(*lido, novo.ensaio);
  EXPECT_EQ(banco::buscar_cp_ensaio(id), novo.especificos.cp);
}

// One family of specimen for the round trip. The name becomes part of the gtest test name, so it
// must be unique and made of ASCII letters, digits or underscores.
struct CasoIdaEVolta {
  const char* nome;
  QString tipo;
  QString modo;
  DadosEspecificos especificos;
  // Columns read by another program, to pin the member -> column mapping a round trip can't see.
  const char* consulta;
  // The columns as sqlite3 prints them, split by bars. A null prints as nothing, just like a blank
  // text, which is why the queries ask for typeof where a null is expected.
  const char* colunas_esperadas;
};

// gtest finds this by the argument's namespace and prints the case name on a failure; without it,
// it would print the raw bytes of the struct.
void PrintTo(const CasoIdaEVolta& c, std::ostream* os) { *os << c.nome; }

class IdaEVolta : public Banco, public ::testing::WithParamInterface<CasoIdaEVolta> {};

TEST_P(IdaEVolta, OQueFoiSalvoVoltaIgualComSeusNulos) {
  banco::criar_banco();
  const CasoIdaEVolta& caso = GetParam();
  RegistroSalvar dados{ensaio_completo(caso.tipo, caso.modo), caso.especificos};
  // This value and the two below are decoys: a save that copied them into the file would fail the
  // comparison with esperado.
  dados.ensaio.criado_em = QStringLiteral("01/01/2000 00:00:00");  // the save sets its own
  dados.ensaio.origem = QStringLiteral("CLOUD");                   // only the import writes it
  dados.ensaio.cloud_test_id = QStringLiteral("test_0123");

  // The stored time has whole seconds only. A save at 10:00:00.700 is written as 10:00:00, before
  // the moment it began, so the window opens one second early.
  const QDateTime inicio = QDateTime::currentDateTime().addSecs(-1);
  const long long id = banco::salvar_ensaio(dados, TRES_PONTOS);
  const QDateTime fim = QDateTime::currentDateTime().addSecs(1);

  const std::optional<RegistroEnsaio> lido = banco::buscar_ensaio(id);
  ASSERT_TRUE(lido);
  const QDateTime criado =
      QDateTime::fromString(lido->criado_em, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
  EXPECT_TRUE(criado.isValid() && criado >= inicio && criado <= fim)
      << lido->criado_em.toStdString();

  // Starts from what was sent and replaces only the four members the save decides for itself, so
  // any other difference counts as a failure.
  RegistroEnsaio esperado = dados.ensaio;
  esperado.id = id;
  esperado.criado_em = lido->criado_em;
  esperado.origem = QStringLiteral("LOCAL");
  esperado.cloud_test_id = QString();
  EXPECT_EQ(*lido, esperado);
  ASSERT_EQ(banco::listar_ensaios().size(), 1u);
  // The full list and the fetch by id must give the same record.
  EXPECT_EQ(banco::listar_ensaios()[0], esperado);

  EXPECT_EQ(banco::buscar_dados_especificos_ensaio(id), caso.especificos);
  // The overload that takes the record already read must agree with the one that takes only the
  // id.
  EXPECT_EQ(banco::buscar_dados_especificos_ensaio(*lido), caso.especificos);
  // The three fetches run for every case: the family that was saved comes back equal and the
  // others must give no value. For the quick cylinder all three are empty.
  EXPECT_EQ(banco::buscar_cp_ensaio(id), caso.especificos.cp);
  EXPECT_EQ(banco::buscar_bloco_ensaio(id), caso.especificos.bloco);
  EXPECT_EQ(banco::buscar_paver_ensaio(id), caso.especificos.paver);
  EXPECT_EQ(banco::buscar_pontos_ensaio(id), TRES_PONTOS);

  // A blank text stays a text, a missing one stays null.
  EXPECT_EQ(sqlite3("SELECT typeof(operador), typeof(observacoes), typeof(percentual_tempo_faixa) "
                    "FROM ensaios"),
            "text|null|null");
  EXPECT_EQ(sqlite3(caso.consulta), caso.colunas_esperadas);
}

// The quick cylinder has no family row, hence its count of 0. The two pavers differ only in
// dimensoes_conformes: false must be stored as 0, and a check that was not made as null.
INSTANTIATE_TEST_SUITE_P(
    Familias, IdaEVolta,
    ::testing::Values(
        CasoIdaEVolta{"CilindroRapido",
                      "CP 10x20",
                      "rapido",
                      {},
                      "SELECT (SELECT COUNT(*) FROM ensaio_cp), numero_nf, data_moldagem, "
                      "carga_max_tf, taxa_min_referencia FROM ensaios",
                      "0|NF 555|06/02/2026|25.25|0.3"},
        CasoIdaEVolta{"CilindroAvancado",
                      "CP 15x30",
                      "avancado",
                      {cp_completo(), {}, {}},
                      "SELECT diametro_1_mm, diametro_2_mm, area_mm2, medidas_informadas, valido, "
                      "dados_avancados_completos, typeof(exemplar) FROM ensaio_cp",
                      "100.1|99.9|7853.98|1|0|1|null"},
        CasoIdaEVolta{"Bloco",
                      "Bloco 14",
                      "avancado",
                      {{}, bloco_completo(), {}},
                      "SELECT largura_2_mm, altura_3_mm, preparo_estufa, umidade_1_pct, "
                      "typeof(umidade_2_pct), dados_avancados_completos FROM ensaio_bloco",
                      "140.2|190.3|1|4.1|null|0"},
        CasoIdaEVolta{"PaverNaoConforme",
                      "Piso intertravado",
                      "avancado",
                      {{}, {}, paver_completo(false)},
                      "SELECT comprimento_1_mm, comprimento_3_mm, typeof(largura_2_mm), "
                      "espessura_2_mm, instalacao_antecipada, dimensoes_conformes, "
                      "dados_avancados_completos, tensao_base_mpa FROM ensaio_paver",
                      "200.1|200.3|null|80.2|1|0|1|38.4"},
        CasoIdaEVolta{"PaverSemVerificacao",
                      "Piso intertravado",
                      "avancado",
                      {{}, {}, paver_completo(std::nullopt)},
                      "SELECT typeof(dimensoes_conformes) FROM ensaio_paver",
                      "null"}),
    [](const auto& info) { return std::string(info.param.nome); });

// One way to make a save fail: either a trigger on the table written at some step, or a sample
// number the file refuses.
struct CasoFalha {
  const char* nome;
  const char* gatilho;  // created in the file before the save, empty for none
  DadosEspecificos especificos;
  // A null one breaks the NOT NULL rule of the ensaios table by itself, with no trigger.
  QString numero_amostra;
};

void PrintTo(const CasoFalha& c, std::ostream* os) { *os << c.nome; }

class FalhaAoSalvar : public Banco, public ::testing::WithParamInterface<CasoFalha> {};

TEST_P(FalhaAoSalvar, NadaDoEnsaioFicaEOErroChegaAoChamador) {
  banco::criar_banco();
  // Saved before the trigger exists, because the trigger would stop this one as well. It leaves
  // the baseline for the checks at the end: one test, one cylinder row and three points.
  const long long bom = banco::salvar_ensaio(
      {ensaio_completo("CP 10x20", "avancado"), {cp_completo(), {}, {}}}, TRES_PONTOS);
  const CasoFalha& caso = GetParam();
  // The trigger becomes part of the file's schema, so it also acts on the connection the save
  // uses, after this one is closed.
  if (*caso.gatilho) {
    sql::Conexao c = banco::conectar();
    c.executar(caso.gatilho);
  }
  RegistroSalvar dados{ensaio_completo("CP 10x20", "avancado"), caso.especificos};
  dados.ensaio.numero_amostra = caso.numero_amostra;
  std::vector<PontoCurva> pontos;
  // Times run from 0 to 599.8 s. The trigger that refuses times above 300 lets i = 1500 (300.0)
  // through and stops i = 1501, so about half of the curve has been inserted when the save fails.
  for (int i = 0; i < 3000; ++i) pontos.push_back({i * 0.2, i * 0.01});

  // Only ErroBanco is caught: if another exception came out, it would leave the body and gtest
  // would report it as a failure.
  try {
    banco::salvar_ensaio(dados, pontos);
    FAIL() << "a gravação deveria falhar";
  } catch (const sql::ErroBanco& e) {
    // A missing NOT NULL value and a trigger's RAISE(ABORT) are both constraint errors in SQLite,
    // so one message opening serves for all the cases.
    EXPECT_TRUE(e.mensagem().startsWith("o registro viola uma restrição do banco de dados"))
        << e.what();
  }
  const std::vector<RegistroEnsaio> ensaios = banco::listar_ensaios();
  ASSERT_EQ(ensaios.size(), 1u);
  EXPECT_EQ(ensaios[0].id, bom);
  // The three points of the good test: none of the thousands from the failed one may stay behind.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM pontos_ensaio"), 3);
  // The three family tables added together; the 1 is the cylinder row of the good test.
  EXPECT_EQ(contar("SELECT (SELECT COUNT(*) FROM ensaio_cp) + (SELECT COUNT(*) FROM ensaio_bloco)"
                   " + (SELECT COUNT(*) FROM ensaio_paver)"),
            1);
}

// Each case fails at a different step: the test's own row, each of the family rows, and the middle
// of the curve. The type stays CP 10x20 even with block or paver data, so these cases also need
// the save to pick the family table by which data is filled, not by the type.
INSTANTIATE_TEST_SUITE_P(
    Etapas, FalhaAoSalvar,
    ::testing::Values(
        CasoFalha{"NumeroAusente", "", {}, QString()},
        CasoFalha{"LinhaCp",
                  "CREATE TRIGGER falha BEFORE INSERT ON ensaio_cp "
                  "BEGIN SELECT RAISE(ABORT, 'falha provocada'); END",
                  {cp_completo(), {}, {}},
                  "2"},
        CasoFalha{"LinhaBloco",
                  "CREATE TRIGGER falha BEFORE INSERT ON ensaio_bloco "
                  "BEGIN SELECT RAISE(ABORT, 'falha provocada'); END",
                  {{}, bloco_completo(), {}},
                  "2"},
        CasoFalha{"LinhaPaver",
                  "CREATE TRIGGER falha BEFORE INSERT ON ensaio_paver "
                  "BEGIN SELECT RAISE(ABORT, 'falha provocada'); END",
                  {{}, {}, paver_completo(true)},
                  "2"},
        CasoFalha{"PontoNoMeioDaCurva",
                  "CREATE TRIGGER falha BEFORE INSERT ON pontos_ensaio WHEN NEW.tempo_s > 300 "
                  "BEGIN SELECT RAISE(ABORT, 'falha provocada'); END",
                  {cp_completo(), {}, {}},
                  "2"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Banco, PontosSemUmDosValoresNaoSaoGravadosEACurvaVoltaEmOrdemDeTempo) {
  banco::criar_banco();
  // Six points go in and three are kept: the two with one value missing and the fully empty one
  // are dropped. The point {0.0, 0.0} stays, since zero is a value and not an absence.
  const long long id = banco::salvar_ensaio(
      {ensaio_completo("CP 10x20", "rapido"), {}},
      {{0.0, 0.0}, {0.2, std::nullopt}, {0.6, 3.0}, {std::nullopt, 1.0}, {0.4, 2.0}, {}});
  EXPECT_EQ(banco::contar_pontos_ensaio(id), 3);
  // 0.6 was given before 0.4, so getting them in ascending order shows that the read sorts by time
  // and does not follow the insertion.
  EXPECT_EQ(banco::buscar_pontos_ensaio(id),
            (std::vector<PontoCurva>{{0.0, 0.0}, {0.4, 2.0}, {0.6, 3.0}}));
  const long long sem_pontos = banco::salvar_ensaio({ensaio_completo("CP 10x20", "rapido"), {}});
  // A save without a curve is valid and reads back as an empty list, not as an error.
  EXPECT_EQ(banco::contar_pontos_ensaio(sem_pontos), 0);
  EXPECT_TRUE(banco::buscar_pontos_ensaio(sem_pontos).empty());
}

// A long list shares the strings of repeated values: a column that repeats, one that stops
// repeating after a while (past the point where the reader stops remembering it), one that
// alternates between an empty text, a null and accented values — every row reads back as written.
TEST_F(Banco, ListaLongaLeCadaTextoComoFoiGravado) {
  banco::criar_banco();
  constexpr int N = 1400;
  std::vector<RegistroEnsaio> gravados;
  {
    sql::Conexao c = banco::conectar();
    // A single transaction for all the rows: gravar_ensaio works on the connection it is given,
    // and one commit for 1400 inserts is far faster than one for each.
    sql::Transacao t(c);
    for (int i = 0; i < N; ++i) {
      RegistroEnsaio e = ensaio_completo("CP 10x20", "rapido");
      // The first 700 rows cycle through "0" to "5"; from there on each value appears once,
      // "CP-700" to "CP-1399".
      e.numero_amostra = i < 700 ? QString::number(i % 6) : QStringLiteral("CP-%1").arg(i);
      // Null, blank and "Água" in turn, so that a reader reusing the previous row's text would mix
      // up neighbours at once.
      e.cliente = i % 3 == 0 ? QString() : i % 3 == 1 ? QStringLiteral("") : QStringLiteral("Água");
      // Runs of 100 equal values: rows 0 to 99 have "Obra 0" and the last hundred "Obra 13".
      e.obra = QStringLiteral("Obra %1").arg(i / 100);
      // The two texts differ only in case, accented letter included, so a shared string must be
      // matched exactly.
      e.observacoes = i % 2 ? QStringLiteral("ÁGUA") : QStringLiteral("água");
      banco::gravar_ensaio(c, {e, {}});
      gravados.push_back(e);
    }
    // listar_ensaios opens its read after this block, so the rows have to be committed by then.
    t.confirmar();
  }
  const std::vector<RegistroEnsaio> lidos = banco::listar_ensaios();
  ASSERT_EQ(lidos.size(), std::size_t(N));
  for (int i = 0; i < N; ++i) {
    // The list comes newest first, so the row written at step i sits at N - 1 - i: the first one
    // written is at 1399.
    const RegistroEnsaio& l = lidos[std::size_t(N - 1 - i)];
    const RegistroEnsaio& g = gravados[std::size_t(i)];
    ASSERT_EQ(l.numero_amostra, g.numero_amostra) << i;
    ASSERT_EQ(l.cliente, g.cliente) << i;
    // Needed besides the equality above, which holds between a null and a blank text.
    ASSERT_EQ(l.cliente.isNull(), g.cliente.isNull()) << i;
    ASSERT_EQ(l.obra, g.obra) << i;
    ASSERT_EQ(l.observacoes, g.observacoes) << i;
  }
}

// Ids far apart (imported tests): every test comes back once, newest first.
TEST_F(Banco, ListaDeIdsEspalhadosVoltaInteiraEmOrdem) {
  banco::criar_banco();
  std::vector<RegistroEnsaio> gravados;
  {
    sql::Conexao c = banco::conectar();
    sql::Transacao t(c);
    // In a new file these rows take the ids 1 to 31, so the row with id n carries the number n -
    // 1.
    for (int i = 0; i < 31; ++i) {
      RegistroEnsaio e = ensaio_completo("CP 10x20", "avancado");
      e.numero_amostra = QString::number(i);
      banco::gravar_ensaio(c, {e, {}});
    }
    // 1000, 2000, ... 30000 and one far away.
    c.executar("UPDATE ensaios SET id = id * 1000 WHERE id < 31");
    c.executar("UPDATE ensaios SET id = 1000000000000 WHERE id = 31");
    t.confirmar();
  }
  // The first pass reads with the distant id in place and the second after deleting it, so the
  // same thirty rows are listed with and without the huge gap.
  for (const bool longe : {true, false}) {
    if (!longe) {
      sql::Conexao c = banco::conectar();
      c.executar("DELETE FROM ensaios WHERE id = 1000000000000");
    }
    const std::vector<RegistroEnsaio> lidos = banco::listar_ensaios();
    ASSERT_EQ(lidos.size(), longe ? 31u : 30u);
    std::size_t k = 0;
    if (longe) {
      // Takes the first position and moves k on, so the loop below starts at the right row in both
      // passes.
      EXPECT_EQ(lidos[k++].id, 1000000000000LL);
    }
    for (int i = 30; i >= 1; --i, ++k) {
      ASSERT_EQ(lidos[k].id, i * 1000LL) << longe;
      // Ties each id to its own row: 30000 was the thirtieth written, with the number "29".
      EXPECT_EQ(lidos[k].numero_amostra, QString::number(i - 1));
    }
  }
}

// A long run of ids: every test comes back once, newest first, with its own texts, the texts
// that repeat and the ones that never do.
TEST_F(Banco, ListaLongaDeIdsSeguidosVoltaInteiraEmOrdem) {
  banco::criar_banco();
  // Must stay equal to the 25000 written inside the SQL below.
  constexpr int N = 25000;
  {
    sql::Conexao c = banco::conectar();
    // One recursive statement makes all the rows, without going through the save. The columns it
    // leaves out take the table's defaults, which is why origem must read LOCAL and obra null at
    // the end.
    c.executar(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
        "INSERT INTO ensaios (tipo_amostra, numero_amostra, cliente, criado_em, resistencia_mpa) "
        "SELECT 'CP 10x20', 'N' || i, 'Cliente ' || (i / 7), 'em ' || i, i * 0.5 FROM n");
  }
  const std::vector<RegistroEnsaio> lidos = banco::listar_ensaios();
  ASSERT_EQ(lidos.size(), std::size_t(N));
  for (int k = 0; k < N; ++k) {
    const RegistroEnsaio& l = lidos[std::size_t(k)];
    // Newest first again: k = 0 is id 25000 and the last k is id 1.
    const int i = N - k;
    ASSERT_EQ(l.id, i);
    ASSERT_EQ(l.numero_amostra, QStringLiteral("N%1").arg(i));
    // Integer division in SQLite and in C++ alike, so a client repeats over up to seven
    // neighbouring rows: 7 to 13 are all "Cliente 1".
    ASSERT_EQ(l.cliente, QStringLiteral("Cliente %1").arg(i / 7));
    ASSERT_EQ(l.criado_em, QStringLiteral("em %1").arg(i));
    // Halves are exact in binary, so plain equality is enough.
    ASSERT_EQ(l.resistencia_mpa, i * 0.5);
    ASSERT_EQ(l.origem, QStringLiteral("LOCAL"));
    ASSERT_TRUE(l.obra.isNull());
  }
}

// The history's rows carry their columns as the full list reads them, nulls as none.
TEST_F(Banco, LinhasDoHistoricoTrazemSuasColunasComoOArquivo) {
  banco::criar_banco();
  const long long a = banco::salvar_ensaio({ensaio_completo("CP 10x20", "avancado"), {}});
  // Only the two texts the table requires are filled, so the other columns of this row reach the
  // history as nulls.
  RegistroEnsaio sem_valores;
  sem_valores.tipo_amostra = QStringLiteral("Bloco 14");
  sem_valores.numero_amostra = QStringLiteral("B-1");
  const long long b = banco::salvar_ensaio({sem_valores, {}});
  const std::vector<RegistroEnsaio> completos = banco::listar_ensaios();
  std::size_t contados = 0;
  std::vector<RegistroEnsaio> lidos;
  // Copies the bytes into a QString, so the records kept in lidos do not depend on the views once
  // the callback has returned. No value becomes a null string, not a blank one.
  const auto texto = [](std::optional<std::string_view> v) {
    return v ? QString::fromUtf8(v->data(), qsizetype(v->size())) : QString();
  };
  // The first callback receives the number of tests and the second is called for each row, newest
  // first.
  banco::percorrer_ensaios_historico([&](std::size_t n) { contados = n; },
                                     [&](const banco::LinhaHistoricoBanco& l) {
                                       RegistroEnsaio r;
                                       r.id = l.id;
                                       r.tipo_amostra = texto(l.tipo_amostra);
                                       r.numero_amostra = texto(l.numero_amostra);
                                       r.cliente = texto(l.cliente);
                                       r.obra = texto(l.obra);
                                       r.lote_traco = texto(l.lote_traco);
                                       r.numero_nf = texto(l.numero_nf);
                                       r.data_ensaio = texto(l.data_ensaio);
                                       r.capacidade_prensa_tf = l.capacidade_prensa_tf;
                                       r.resistencia_mpa = l.resistencia_mpa;
                                       r.percentual_tempo_faixa = l.percentual_tempo_faixa;
                                       lidos.push_back(r);
                                     });
  EXPECT_EQ(contados, 2u);
  ASSERT_EQ(lidos.size(), 2u);
  EXPECT_EQ(lidos[0].id, b);
  EXPECT_EQ(lidos[1].id, a);
  for (std::size_t i = 0; i < 2; ++i) {
    const RegistroEnsaio& c = completos[i];
    // Copies just the columns that a history row carries. The rest stay at their defaults on both
    // sides, which lets the whole records be compared.
    RegistroEnsaio esperado;
    esperado.id = c.id;
    esperado.tipo_amostra = c.tipo_amostra;
    esperado.numero_amostra = c.numero_amostra;
    esperado.cliente = c.cliente;
    esperado.obra = c.obra;
    esperado.lote_traco = c.lote_traco;
    esperado.numero_nf = c.numero_nf;
    esperado.data_ensaio = c.data_ensaio;
    esperado.capacidade_prensa_tf = c.capacidade_prensa_tf;
    esperado.resistencia_mpa = c.resistencia_mpa;
    esperado.percentual_tempo_faixa = c.percentual_tempo_faixa;
    EXPECT_EQ(lidos[i], esperado) << i;
    EXPECT_EQ(lidos[i].cliente.isNull(), c.cliente.isNull()) << i;
  }
  // Guards the loop above against passing on two equally empty records: the full test must bring a
  // strength and the bare one none.
  EXPECT_TRUE(lidos[1].resistencia_mpa.has_value());
  EXPECT_FALSE(lidos[0].resistencia_mpa.has_value());
}

TEST_F(Banco, GrupoExigeIgualdadeExataENuloNuncaCombina) {
  banco::criar_banco();
  struct Linha {
    QString cliente, obra, modo;
  };
  const QString A = QStringLiteral("Construtora A");
  // ids 1 to 8, in this order.
  const std::vector<Linha> linhas = {
      {A, "Obra 1", "avancado"},
      {A, "Obra 1", "avancado"},
      {"construtora a", "Obra 1", "avancado"},
      {"Construtora A ", "Obra 1", "avancado"},
      {A, QString(), "avancado"},
      {A, "Obra 1", QStringLiteral("")},
      {A, "Obra 1", QString()},
      {A, "Obra 1", "rapido"},
  };
  // The batch, the type and the test date come from ensaio_completo, so the rows differ only in
  // client, work and mode.
  for (const Linha& l : linhas) {
    RegistroEnsaio e = ensaio_completo("CP 10x20", l.modo);
    e.cliente = l.cliente;
    e.obra = l.obra;
    banco::salvar_ensaio({e, {}});
  }
  // Makes sure that row 6 holds a blank mode and row 7 a null one. If both were stored alike, the
  // cases that expect {6, 7} would prove nothing.
  ASSERT_EQ(sqlite3("SELECT typeof(modo_ensaio) FROM ensaios WHERE id IN (6, 7) ORDER BY id"),
            "text\nnull");
  // Another type and another date, beside the first group.
  RegistroEnsaio outro = ensaio_completo("CP 15x30", "avancado");
  // The same client, work, batch and mode as rows 1 and 2. Row 9 differs from them by type and row
  // 10 by date, so neither may turn up in any result below.
  outro.cliente = A;
  outro.obra = QStringLiteral("Obra 1");
  banco::salvar_ensaio({outro, {}});
  outro.tipo_amostra = QStringLiteral("CP 10x20");
  outro.data_ensaio = QStringLiteral("07/03/2026");
  banco::salvar_ensaio({outro, {}});

  // Client, work and batch must match exactly, in case and trailing spaces too, and a null in them
  // finds nothing. Mode is the exception: blank and null count as the same, so either one finds
  // rows 6 and 7.
  struct Caso {
    QString cliente, obra, lote, modo;
    std::vector<long long> ids;
  } casos[] = {
      {A, "Obra 1", "L7", "avancado", {1, 2}},
      {"construtora a", "Obra 1", "L7", "avancado", {3}},
      {"Construtora A ", "Obra 1", "L7", "avancado", {4}},
      {A, QString(), "L7", "avancado", {}},  // row 5 has a null work: still no match
      {A, "", "L7", "avancado", {}},
      {A, "Obra 1", "L7", QStringLiteral(""), {6, 7}},
      {A, "Obra 1", "L7", QString(), {6, 7}},
      {A, "Obra 1", "L7", "rapido", {8}},
      {A, "Obra 1", QString(), "avancado", {}},
      {A, "Obra 1", "l7", "avancado", {}},
  };
  for (const Caso& c : casos) {
    std::vector<long long> ids;
    for (const RegistroEnsaio& e :
         banco::buscar_mesmo_grupo(c.cliente, c.obra, c.lote, "CP 10x20", "06/03/2026", c.modo))
      ids.push_back(e.id);
    // Compares the order as well: a group comes back by ascending id, {1, 2}, unlike the full
    // list, which is newest first.
    EXPECT_EQ(ids, c.ids) << "cliente '" << c.cliente.toStdString() << "' obra '"
                          << c.obra.toStdString() << "' lote '" << c.lote.toStdString()
                          << "' modo '" << c.modo.toStdString() << "'";
  }
}

TEST_F(Banco, ApagarOEnsaioLevaSuaLinhaDeFamiliaESeusPontos) {
  banco::criar_banco();
  const long long apagado = banco::salvar_ensaio(
      {ensaio_completo("Piso intertravado", "avancado"), {{}, {}, paver_completo(true)}},
      TRES_PONTOS);
  const long long fica = banco::salvar_ensaio(
      {ensaio_completo("Bloco 9", "avancado"), {{}, bloco_completo(), {}}}, TRES_PONTOS);
  {
    // The delete names only the main table, so the rest must go by ON DELETE CASCADE. SQLite
    // applies that per connection, normally only where foreign keys were switched on, so this
    // relies on what conectar sets up and can't be done through the sqlite3 program instead.
    sql::Conexao c = banco::conectar();
    sql::Comando del = c.preparar("DELETE FROM ensaios WHERE id = ?1");
    del.vincular(1, apagado).executar();
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM ensaio_paver"), 0);
  // Both tests had points, so one distinct id left means that those of the deleted test are gone.
  EXPECT_EQ(contar("SELECT COUNT(DISTINCT ensaio_id) FROM pontos_ensaio"), 1);
  // Every query of a test that is not there is empty.
  EXPECT_FALSE(banco::buscar_ensaio(apagado));
  EXPECT_FALSE(banco::buscar_paver_ensaio(apagado));
  EXPECT_TRUE(banco::buscar_dados_especificos_ensaio(apagado).vazio());
  EXPECT_EQ(banco::contar_pontos_ensaio(apagado), 0);
  EXPECT_TRUE(banco::buscar_pontos_ensaio(apagado).empty());

  // The neighbour keeps its block row and its three points: the cascade reached only the deleted
  // test.
  EXPECT_TRUE(banco::buscar_bloco_ensaio(fica));
  EXPECT_EQ(banco::contar_pontos_ensaio(fica), 3);
}

// The mark that tells the history whether to read again: every way the file's contents change
// moves it (a save here, another program's commit in either journal mode, even one that keeps the
// file's size, another file put in its place), and reading does not.
TEST_F(Banco, VersaoMudaComTodaGravacaoDeQualquerProgramaENaoComLeituras) {
  // With no file yet the mark still has a value, equal each time it is asked for and different
  // from that of any file created later.
  const banco::VersaoBanco ausente = banco::versao_banco();
  EXPECT_EQ(banco::versao_banco(), ausente);
  EXPECT_FALSE(QFileInfo::exists(arquivo_));  // asking never creates the file

  banco::criar_banco();
  banco::VersaoBanco v = banco::versao_banco();
  EXPECT_NE(v, ausente);
  EXPECT_EQ(banco::versao_banco(), v);

  // Fills only the required columns and runs in a process of its own, which opens the file,
  // commits and leaves.
  const auto inserir = [this](const char* numero) {
    sqlite3(QStringLiteral("INSERT INTO ensaios (tipo_amostra, numero_amostra) VALUES "
                           "('CP 10x20', '%1')")
                .arg(QLatin1String(numero)));
  };
  // Used with names of equal length, such as X1 and X2, so the row keeps its size and the file
  // does not grow: the size alone could not reveal the change.
  const auto renomear = [this](const char* de, const char* para) {
    sqlite3(QStringLiteral("UPDATE ensaios SET numero_amostra = '%2' WHERE numero_amostra = '%1'")
                .arg(QLatin1String(de), QLatin1String(para)));
  };
  // The sqlite3 program reading its commands one by one, its connection open between them.
  struct ProgramaAberto {
    QProcess p;
    void executar(const char* sql) {
      // Starts at the first command and stays up for the following ones, so its connection remains
      // open from one case to the next.
      if (p.state() == QProcess::NotRunning) p.start(QStringLiteral("sqlite3"), {arquivo});
      // An INSERT or UPDATE prints nothing, so the marker line is what tells that the command
      // before it has been carried out.
      p.write(QByteArray(sql) + ";\n.print feito\n");
      QByteArray saida;
      while (!saida.contains("feito") && p.waitForReadyRead(10000)) saida += p.readAll();
      ASSERT_TRUE(saida.contains("feito")) << sql;
      // Reading from a pipe, sqlite3 goes on after a failed command and would still print the
      // marker, so the error output is checked as well.
      ASSERT_EQ(p.readAllStandardError(), "") << sql;
    }
    void fechar() {
      // The end of its input makes the program quit and close its connection.
      p.closeWriteChannel();
      ASSERT_TRUE(p.waitForFinished(10000));
    }
    QString arquivo;
  } aberto;
  aberto.arquivo = arquivo_;
  struct Caso {
    const char* nome;
    std::function<void()> mudar;
  };
  // The order matters, as each case starts from the file the previous one left: X2 needs X1, the
  // WAL mode set by one case stays in the file for the next ones, and the open program runs until
  // the replacement closes it.
  const Caso casos[] = {
      {"salvar aqui",
       [] {
         banco::salvar_ensaio({ensaio_completo("CP 10x20", "rapido"), {}});
       }},
      {"outro programa", [&] { inserir("X1"); }},
      {"outro programa, mesmo tamanho", [&] { renomear("X1", "X2"); }},
      {"outro programa passa o arquivo a WAL", [&] { sqlite3("PRAGMA journal_mode=WAL"); }},
      {"outro programa em WAL", [&] { inserir("W1"); }},
      {"outro programa em WAL, mesmo tamanho", [&] { renomear("W1", "W2"); }},
      // Kept open, it never folds its commits back into the file: only the log grows.
      {"outro programa aberto em WAL",
       [&] {
         aberto.executar(
             "INSERT INTO ensaios (tipo_amostra, numero_amostra) VALUES ('CP 5x10', 'A1')");
       }},
      {"outro programa aberto em WAL, mesmo tamanho",
       [&] {
         aberto.executar("UPDATE ensaios SET numero_amostra = 'A2' WHERE numero_amostra = 'A1'");
       }},
      {"salvar aqui em WAL",
       [] {
         banco::salvar_ensaio({ensaio_completo("Bloco 9", "rapido"), {}});
       }},
      {"outro arquivo no lugar",
       [&] {
         // The open program has to let go of the old file before another takes its name.
         aberto.fechar();
         // A copy of the file with one test more, made by another program.
         const QString outro = dir_.filePath("outro.db");
         // Copies through SQLite itself, so commits still held in the log are included, which a
         // plain copy of the main file could miss.
         sqlite3(QStringLiteral(".backup '%1'").arg(outro));
         QProcess p;
         p.start(QStringLiteral("sqlite3"),
                 {outro, QStringLiteral("INSERT INTO ensaios (tipo_amostra, numero_amostra) "
                                        "VALUES ('CP 5x10', 'C1')")});
         ASSERT_TRUE(p.waitForFinished(10000));
         ASSERT_EQ(p.exitCode(), 0);
         // SQLite pairs a log with a database by name, so the old file's log must not be left to
         // be taken for that of the new one.
         QFile::remove(arquivo_ + "-wal");
         QFile::remove(arquivo_ + "-shm");
         // Replaces the existing file in one step; QFile::rename refuses when the target exists.
         ASSERT_EQ(std::rename(outro.toUtf8().constData(), arquivo_.toUtf8().constData()), 0);
       }},
      {"outro programa no arquivo novo", [&] { inserir("N1"); }},
  };
  for (const Caso& c : casos) {
    c.mudar();
    const banco::VersaoBanco nova = banco::versao_banco();
    // Compared with the mark just before this change and not with the first one, so each kind of
    // change has to move it by itself.
    EXPECT_NE(nova, v) << c.nome;
    // Reading changes nothing.
    banco::percorrer_ensaios_historico({}, [](const banco::LinhaHistoricoBanco&) {});
    // Opening a WAL file even to read it can create or touch the files beside it, and the mark
    // must not take that for a change.
    banco::buscar_ensaio(1);
    EXPECT_EQ(banco::versao_banco(), nova) << c.nome;
    v = nova;
  }
}

}  // namespace
}  // namespace korva
