// Tests of the cloud's workspace coming into a real test database: a new test whole or not at
// all, a second import that changes nothing, a local test linked only when it is that test, the
// types read by their size and the cloud's dates as the lab's.
#include <gtest/gtest.h>

#include <ctime>

#include "storage/banco.h"
#include "storage/banco_teste.h"
#include "storage/controle_cp_banco.h"
#include "storage/rastreabilidade_equipamento.h"

namespace korva {
namespace {

// Builds cloud workspace items as JSON, passes them to banco::importar_ensaio_cloud with this
// machine's installation id, then checks both the returned flags (novo, vinculado, ignorado) and
// what can be read back from the database. Each test declares a BancoTemporario before touching
// the database, then takes the item from ensaio_nuvem and edits only the fields its case is about.
// The default item comes from "outra-prensa" while the calls pass "esta-prensa", so it arrives as
// a new test unless a test rewrites its origin. The time zone fixture changes the environment of
// the whole process and puts it back after its test.
Json curva(int n) {
  Json c = Json::array();
  for (int i = 0; i < n; ++i) c.push_back({{"tempo_s", i * 0.1}, {"resistencia_mpa", i * 0.05}});
  return c;
}

// A test of another computer as the workspace lists it.
Json ensaio_nuvem(const std::string& id, const std::string& tipo = "CP 10x20") {
  // The id also goes into sample_number, so items with different ids differ in their number too.
  // The load is given only at the top level and obra only inside result.test, so a complete import
  // has to read both levels.
  return {{"id", id},
          {"updated_at", "2026-03-10T12:00:00Z"},
          {"installation_id", "outra-prensa"},
          {"local_test_id", 3},
          {"sample_type", tipo},
          {"sample_number", "CP-" + id},
          {"client_name", "Construtora Ação"},
          {"test_date", "2026-03-10"},
          {"load_tf", 25.5},
          {"report_available", false},
          {"result",
           {{"test", {{"obra", "Torre Sul"}, {"lote_traco", "L1"}, {"resistencia_mpa", 31.2}}},
            {"curve", curva(20)},
            {"equipment",
             {{"fabricante", "Prensas Sul"}, {"modelo", "PS-100"}, {"numero_serie", "SUL-77"}}},
            {"control_data",
             {{"controle_estatistico", true},
              {"numero_exemplar", "E7"},
              {"tipo_amostragem", "Total"},
              {"condicao_preparo", "B"}}}}}};
}

long long contar(teste::BancoTemporario& b, const char* sql) { return b.contar(sql); }

TEST(ImportacaoEnsaioCloud, EnsaioNovoChegaInteiroEUmaSegundaVezNaoMudaNada) {
  teste::BancoTemporario b;
  const auto r = banco::importar_ensaio_cloud(ensaio_nuvem("c-1"), "esta-prensa");
  ASSERT_TRUE(r.novo);
  EXPECT_FALSE(r.vinculado);

  const auto e = banco::buscar_ensaio(r.id);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->cloud_test_id, "c-1");
  EXPECT_EQ(e->origem, "CLOUD");
  EXPECT_EQ(e->cloud_installation_id, "outra-prensa");
  EXPECT_EQ(e->cloud_updated_at, "2026-03-10T12:00:00Z");
  EXPECT_EQ(e->numero_amostra, "CP-c-1");
  EXPECT_EQ(e->cliente, "Construtora Ação");
  EXPECT_EQ(e->obra, "Torre Sul");
  // The item carries the ISO form 2026-03-10; the stored form is day/month/year.
  EXPECT_EQ(e->data_ensaio, "10/03/2026");
  EXPECT_EQ(e->status, "FINALIZADO");
  EXPECT_EQ(e->carga_max_tf, 25.5);
  EXPECT_EQ(banco::contar_pontos_ensaio(r.id), 20);
  const auto snap = rastreabilidade_equipamento::buscar_snapshot_ensaio(r.id);
  ASSERT_TRUE(snap);
  EXPECT_EQ((*snap)["numero_serie"], "SUL-77");
  EXPECT_EQ((*snap)["fabricante"], "Prensas Sul");
  const auto cp = controle_cp::buscar_dados_cp(r.id);
  EXPECT_TRUE(cp.controle_estatistico);
  EXPECT_EQ(cp.numero_exemplar, "E7");
  EXPECT_EQ(cp.condicao_preparo, "B");

  Json de_novo = ensaio_nuvem("c-1");
  // Same id with a later updated_at: the existing row takes the new stamp, yet the result is
  // neither novo nor vinculado, because no row was created and no local test was joined.
  de_novo["updated_at"] = "2026-03-11T09:00:00Z";
  const auto r2 = banco::importar_ensaio_cloud(de_novo, "esta-prensa");
  EXPECT_EQ(r2.id, r.id);
  EXPECT_FALSE(r2.novo);
  EXPECT_FALSE(r2.vinculado);
  EXPECT_EQ(banco::buscar_ensaio(r.id)->cloud_updated_at, "2026-03-11T09:00:00Z");
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM ensaios"), 1);
  // Still 20 and not 40: the second import carries the same curve and must not append it again.
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM pontos_ensaio"), 20);
}

// A step that fails after the test's row was written leaves nothing: before, the row stayed
// without its cloud identifier and the next sync imported a second copy.
TEST(ImportacaoEnsaioCloud, FalhaNoMeioNaoDeixaEnsaioSemIdentificacao) {
  teste::BancoTemporario b;
  Json item = ensaio_nuvem("c-2");
  // A blank exemplar number together with controle_estatistico true makes the import throw; the
  // rest of the item is the one that imports whole in the first test.
  item["result"]["control_data"]["numero_exemplar"] = "   ";
  EXPECT_ANY_THROW(banco::importar_ensaio_cloud(item, "esta-prensa"));
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM ensaios"), 0);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM pontos_ensaio"), 0);
  // The call threw, so there is no returned id to look up; 1 is the id the first row of an empty
  // SQLite table normally gets.
  EXPECT_FALSE(rastreabilidade_equipamento::buscar_snapshot_ensaio(1));
}

TEST(ImportacaoEnsaioCloud, ElementoQueNaoEEnsaioEErro) {
  teste::BancoTemporario b;
  EXPECT_THROW(banco::importar_ensaio_cloud(Json::array(), "x"), banco::ErroEnsaioCloud);
  // An id made only of spaces counts as no id. Both inputs raise ErroEnsaioCloud, unlike an
  // unknown sample type, which comes back as ignorado without an exception.
  EXPECT_THROW(banco::importar_ensaio_cloud(Json{{"id", "  "}}, "x"), banco::ErroEnsaioCloud);
}

TEST(ImportacaoEnsaioCloud, TipoDesconhecidoEIgnoradoSemGravarNada) {
  teste::BancoTemporario b;
  // "cp" names a family but no size, and the 12 cm block is refused even though its size is
  // written out. The received text is returned in tipo_recebido exactly as it came.
  for (const char* tipo : {"prisma", "cp", "bloco 12x19x39"}) {
    const auto r = banco::importar_ensaio_cloud(ensaio_nuvem(tipo, tipo), "esta-prensa");
    EXPECT_TRUE(r.ignorado) << tipo;
    EXPECT_EQ(r.tipo_recebido, QString::fromUtf8(tipo));
  }
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM ensaios"), 0);

  const auto bloco = banco::importar_ensaio_cloud(ensaio_nuvem("b", "bloco"), "esta-prensa");
  EXPECT_TRUE(bloco.ignorado);  // a block of no width
  Json item = ensaio_nuvem("b14", "bloco");
  // 140 mm is the 14 cm of "Bloco 14". The subtype and the nominal width are both given here and
  // agree, so this case does not show which of them decides.
  item["sample_subtype"] = "14 x 19 x 39";
  item["result"]["specific_data"] = {{"largura_nominal_mm", 140}};
  const auto r = banco::importar_ensaio_cloud(item, "esta-prensa");
  ASSERT_TRUE(r.novo);
  EXPECT_EQ(banco::buscar_ensaio(r.id)->tipo_amostra, "Bloco 14");
  const auto familia = banco::buscar_bloco_ensaio(r.id);
  ASSERT_TRUE(familia);
  EXPECT_EQ(familia->largura_nominal_mm, 140.0);
}

// After a restored backup the cloud's local identifiers name other tests: the cloud's test takes
// a local one only when it is that test.
TEST(ImportacaoEnsaioCloud, VinculaSoQuandoOEnsaioLocalEOMesmo) {
  // mudar edits an item that already matches the local test, so each case differs from a valid
  // link by one thing only; ja_vinculado instead changes the state of the database beforehand.
  struct Caso {
    const char* nome;
    std::function<void(Json&)> mudar;
    bool ja_vinculado = false;
    bool vincula;
  };
  // The local load is 12.345 tf: 12.349 is 0.004 away and still links, 12.36 is 0.015 away and
  // does not.
  const Caso casos[] = {
      {"o mesmo ensaio", [](Json&) {}, false, true},
      {"carga dentro de 0,01 tf", [](Json& i) { i["result"]["test"]["carga_max_tf"] = 12.349; },
       false, true},
      {"outra carga", [](Json& i) { i["result"]["test"]["carga_max_tf"] = 12.36; }, false, false},
      {"outro número", [](Json& i) { i["result"]["test"]["numero_amostra"] = "8"; }, false, false},
      {"outro tipo", [](Json& i) { i["result"]["test"]["tipo_amostra"] = "CP 15x30"; }, false,
       false},
      {"outra data", [](Json& i) { i["result"]["test"]["data_ensaio"] = "11/03/2026"; }, false,
       false},
      {"outra instalação", [](Json& i) { i["installation_id"] = "outra"; }, false, false},
      {"identificador local inexistente", [](Json& i) { i["local_test_id"] = 999; }, false, false},
      {"local já ligado a outro ensaio da nuvem", [](Json&) {}, true, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A fresh database for each case, so a link made by one cannot influence the next.
    teste::BancoTemporario b;
    RegistroSalvar local;
    local.ensaio.tipo_amostra = "CP 10x20";
    local.ensaio.numero_amostra = "7";
    local.ensaio.data_ensaio = "10/03/2026";
    local.ensaio.carga_max_tf = 12.345;
    // Saved without curve points, which is what lets the count of 0 further down prove that a link
    // does not copy the cloud's curve.
    const long long id = banco::salvar_ensaio(local);
    // Another cloud test takes the local one first. The item that follows has identical data and
    // must still come in as a separate test.
    if (c.ja_vinculado) {
      Json outro = ensaio_nuvem("antigo");
      outro["installation_id"] = "esta-prensa";
      outro["local_test_id"] = id;
      outro["result"]["test"] = {{"tipo_amostra", "CP 10x20"},
                                 {"numero_amostra", "7"},
                                 {"data_ensaio", "10/03/2026"},
                                 {"carga_max_tf", 12.345}};
      ASSERT_TRUE(banco::importar_ensaio_cloud(outro, "esta-prensa").vinculado);
    }
    Json item = ensaio_nuvem("c-9");
    item["installation_id"] = "esta-prensa";
    item["local_test_id"] = id;
    // Replaces the whole test object. The top level still says load 25.5 and number "CP-c-9", so
    // the first case links only if the values in here prevail in the comparison.
    item["result"]["test"] = {{"tipo_amostra", "CP 10x20"},
                              {"numero_amostra", "7"},
                              {"data_ensaio", "10/03/2026"},
                              {"carga_max_tf", 12.345}};
    c.mudar(item);
    const auto r = banco::importar_ensaio_cloud(item, "esta-prensa");
    EXPECT_EQ(r.vinculado, c.vincula);
    // A refused link never drops the cloud's test: it is imported as a new row.
    EXPECT_EQ(r.novo, !c.vincula);
    const auto e = banco::buscar_ensaio(id);
    if (c.vincula) {
      EXPECT_EQ(r.id, id);
      EXPECT_EQ(e->cloud_test_id, "c-9");
      EXPECT_EQ(e->origem, "LOCAL");
      EXPECT_EQ(banco::contar_pontos_ensaio(id), 0);  // the local curve is the local one
    } else {
      EXPECT_NE(r.id, id);
      // The local row must be untouched by a refused link: it keeps its earlier cloud id, or none.
      EXPECT_EQ(e->cloud_test_id, c.ja_vinculado ? "antigo" : "");
      EXPECT_EQ(banco::buscar_ensaio(r.id)->origem, "CLOUD");
    }
  }
}

// Fixes the process time zone to Brasília, so the expected dates do not depend on the machine
// running the tests.
class FusoBrasilia : public ::testing::Test {
 protected:
  void SetUp() override {
    antigo_ = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // Changing the variable is not enough: tzset makes the C library read TZ again.
    tzset();
  }
  void TearDown() override {
    // The variable is removed rather than set to empty, since an empty TZ means UTC on Linux and
    // not the system's zone.
    if (antigo_.isEmpty())
      qunsetenv("TZ");
    else
      qputenv("TZ", antigo_);
    tzset();
  }
  QByteArray antigo_;
};

TEST_F(FusoBrasilia, DatasDaNuvemSaoDatasDoLaboratorio) {
  // The offset may come with or without a colon and the seconds with a fraction: 23:30 at -0200 is
  // 01:30 UTC, so 22:30 in Brasília on the 10th. Text that is no valid date comes back unchanged;
  // February 30 is not rolled over into March.
  const std::pair<const char*, const char*> casos[] = {
      {"2026-03-10", "10/03/2026"},
      {"2026-03-11T01:30:00Z", "10/03/2026"},  // 22:30 in Brasília
      {"2026-03-11T03:00:00Z", "11/03/2026"},  // midnight in Brasília
      {"2026-03-10T22:30:00-03:00", "10/03/2026"},
      {"2026-03-10T23:30:00-0200", "10/03/2026"},
      {"2026-03-11T02:30:00.250+00:00", "10/03/2026"},
      {"2026-03-10T23:59:59", "10/03/2026"},  // no zone: the lab's own time
      {"10/03/2026", "10/03/2026"},
      {"ontem", "ontem"},
      {"2026-02-30", "2026-02-30"},
  };
  for (const auto& [dado, esperado] : casos)
    EXPECT_EQ(banco::data_local_cloud(QString::fromUtf8(dado)), QString::fromUtf8(esperado))
        << dado;

  // The same conversion through a full import: 01:30 UTC on the 11th is stored as the 10th.
  teste::BancoTemporario b;
  Json item = ensaio_nuvem("noite");
  item["test_date"] = "2026-03-11T01:30:00Z";
  const auto r = banco::importar_ensaio_cloud(item, "esta-prensa");
  EXPECT_EQ(banco::buscar_ensaio(r.id)->data_ensaio, "10/03/2026");
}

TEST(ImportacaoEnsaioCloud, RelatorioEnviadoELembradoPorEnsaio) {
  teste::BancoTemporario b;
  EXPECT_FALSE(banco::relatorio_cloud_registrado(1, "c-1"));
  // Recorded with spaces around the cloud id and found without them. The record belongs to the
  // pair of local and cloud ids, and needs no saved test with that local id.
  banco::registrar_relatorio_cloud(1, " c-1 ");
  EXPECT_TRUE(banco::relatorio_cloud_registrado(1, "c-1"));
  EXPECT_FALSE(banco::relatorio_cloud_registrado(2, "c-1"));  // another local test: made again
}

}  // namespace
}  // namespace korva
