// The cloud's samples merged into the schedule on a real database file: the reading of the
// cloud's keys, dates taken as local dates, the type table, the status mapping, what is counted
// as ignored, a sample done here left alone, and a second merge of the same list changing nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "banco_teste.h"
#include "storage/agenda_amostras.h"

namespace korva::agenda_amostras {
namespace {

const QDate HOJE(2026, 3, 10);

Json amostra(const std::string& id, const std::string& codigo = "CP-01") {
  return Json{{"id", id},
              {"sample_code", codigo},
              {"molded_at", "2026-02-10"},
              {"rupture_date", "2026-03-10"},
              {"sample_type", "cp"},
              {"subtype", "10x20"},
              {"customer_name", "Construtora Alfa"},
              {"project_name", "Residencial Sul"},
              {"status", "scheduled"},
              {"updated_at", "2026-03-01T10:00:00Z"}};
}

// The process's time zone for the scope (local dates depend on it).
class FusoHorario {
 public:
  explicit FusoHorario(const char* tz) {
    if (const char* a = std::getenv("TZ")) antigo_ = a, tinha_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~FusoHorario() {
    if (tinha_)
      setenv("TZ", antigo_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string antigo_;
  bool tinha_ = false;
};

class AgendaCloud : public ::testing::Test {
 protected:
  teste::BancoTemporario banco_;
  void SetUp() override {
    definir_relogio([] { return QDateTime(HOJE, QTime(14, 0, 0)); });
  }
  void TearDown() override { definir_relogio({}); }

  std::optional<ItemAgenda> por_cloud(const QString& id) {
    for (const ItemAgenda& i : listar_amostras())
      if (i.cloud_sample_id == id) return i;
    return std::nullopt;
  }
};

TEST(DataCloud, MomentoComFusoViraDataLocal) {
  FusoHorario brasilia("America/Sao_Paulo");
  const struct {
    const char* texto;
    const char* esperado;
  } casos[] = {
      {"2026-03-10", "10/03/2026"},                // a plain date as it is
      {"2026-03-10T08:00:00Z", "10/03/2026"},      // morning in UTC is the same day here
      {"2026-03-11T01:30:00Z", "10/03/2026"},      // 22:30 of the 10th in Brasília
      {"2026-03-11T02:59:59.500Z", "10/03/2026"},  // the last second of the 10th here
      {"2026-03-11T03:00:00Z", "11/03/2026"},      // midnight here
      {"2026-03-10T23:30:00-03:00", "10/03/2026"},
      {"2026-03-11T00:30:00+02:00", "10/03/2026"},  // 19:30 of the 10th here
      {"2026-03-10T23:30:00", "10/03/2026"},        // no zone: taken as read
      {"10/03/2026", "10/03/2026"},                 // not ISO: passed on unchanged
      {"amanhã", "amanhã"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(data_cloud(QString::fromUtf8(c.texto)), QString::fromUtf8(c.esperado)) << c.texto;
}

TEST(TipoCloud, TabelaDeTipos) {
  const struct {
    const char* tipo;
    const char* subtipo;
    const char* esperado;  // "" = not a known specimen
  } casos[] = {
      {"Bloco 14", "", "Bloco 14"},  // the desktop's own names, any case, trimmed
      {" bloco 9 ", "", "Bloco 9"},
      {"PISO INTERTRAVADO", "", "Piso intertravado"},
      {"cp 15x30", "", "CP 15x30"},
      {"bloco", "14 x 19 x 39", "Bloco 14"},  // the width names a block, not its height
      {"bloco", "9 x 19 x 39", "Bloco 9"},
      {"block", "19x19x39", "Bloco 19"},
      {"blocos", "140 x 190 x 390 mm", "Bloco 14"},
      {"bloco", "90x190x390", "Bloco 9"},
      {"bloco", "", ""},  // no size: unknown, never a cylinder
      {"bloco", "12 x 19 x 39", ""},
      {"paver", "", "Piso intertravado"},
      {"piso_intertravado", "10x20", "Piso intertravado"},
      {"cp", "15x30", "CP 15x30"},
      {"cp", "5 x 10", "CP 5x10"},
      {"cp", "", ""},  // a cylinder of no stated size has no area to go by
      {"cilindro", "10x20", "CP 10x20"},
      {"telha", "", ""},
      {"", "", ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(tipo_cloud(QString::fromUtf8(c.tipo), QString::fromUtf8(c.subtipo)),
              QString::fromUtf8(c.esperado))
        << c.tipo << " / " << c.subtipo;
}

TEST_F(AgendaCloud, LeChavesAlternativasEDetalhes) {
  Json a{{"sample_id", 42},
         {"code", "B-7"},
         {"manufactured_at", "2026-02-01"},
         {"scheduled_at", "2026-03-01T12:00:00Z"},
         {"type", "bloco"},
         {"subtype", "14 x 19 x 39"},
         {"client_name", "Cliente <b>X</b>"},
         {"work_name", "Obra Y"},
         {"details", R"({"lote_traco": "T-3", "numero_nf": "NF 99", "observacoes": "frágil"})"},
         {"expected_strength", 4.5},
         {"public_url", "https://portal.test/s/42"}};
  Json b = amostra("s-2", "CP-02");
  b["details"] = "texto livre";
  b["expected_strength_mpa"] = "25,5";
  const ContagemCloud c = sincronizar_amostras_cloud({a, b});
  EXPECT_EQ(c.recebidas, 2);
  EXPECT_EQ(c.novas, 2);

  const auto i = por_cloud("42");
  ASSERT_TRUE(i);
  EXPECT_EQ(i->numero_amostra, "B-7");
  EXPECT_EQ(i->tipo_amostra, "Bloco 14");
  EXPECT_EQ(i->cliente, "Cliente <b>X</b>");  // kept as sent; the screens show it as plain text
  EXPECT_EQ(i->lote_traco, "T-3");
  EXPECT_EQ(i->numero_nf, "NF 99");
  EXPECT_EQ(i->observacoes, "frágil");
  EXPECT_EQ(i->data_moldagem, "01/02/2026");
  EXPECT_EQ(i->resistencia_especificada, 4.5);
  EXPECT_EQ(i->origem, "CLOUD");
  EXPECT_EQ(i->status, "PENDENTE");
  EXPECT_EQ(i->public_url, "https://portal.test/s/42");
  const auto j = por_cloud("s-2");
  ASSERT_TRUE(j);
  EXPECT_EQ(j->observacoes, "texto livre");
  EXPECT_EQ(j->resistencia_especificada, 25.5);
}

TEST_F(AgendaCloud, IgnoraOQueNaoServe) {
  Json sem_codigo = amostra("a");
  sem_codigo.erase("sample_code");
  Json sem_data = amostra("b");
  sem_data["rupture_date"] = "";
  Json invertida = amostra("c");
  invertida["rupture_date"] = "2026-01-01";  // before its moulding
  Json desconhecido = amostra("d");
  desconhecido["sample_type"] = "telha";
  Json data_ruim = amostra("e");
  data_ruim["molded_at"] = "ontem";
  Json negativa = amostra("f");
  negativa["expected_strength_mpa"] = -3;
  const ContagemCloud c =
      sincronizar_amostras_cloud({Json("texto"), sem_codigo, sem_data, invertida, desconhecido,
                                  data_ruim, negativa, amostra("ok")});
  EXPECT_EQ(c.novas, 1);
  EXPECT_EQ(c.recebidas, 5);  // the ones with identity, code and both dates
  EXPECT_EQ(c.ignoradas, 7);
  EXPECT_EQ(listar_amostras().size(), 1u);
}

TEST_F(AgendaCloud, TrezentasAmostrasUmaVezESegundaSincronizacaoNaoMudaNada) {
  std::vector<Json> lista;
  for (int i = 0; i < 300; ++i)
    lista.push_back(amostra("s-" + std::to_string(i), "CP-" + std::to_string(i)));
  // One of them the cloud already calls done; another has no update time.
  lista[7]["status"] = "completed";
  lista[8].erase("updated_at");
  const ContagemCloud a = sincronizar_amostras_cloud(lista);
  EXPECT_EQ(a.novas, 300);
  EXPECT_EQ(a.recebidas, 300);
  EXPECT_EQ(por_cloud("s-7")->status, "REALIZADO");
  const auto antes = listar_amostras();

  definir_relogio([] { return QDateTime(HOJE, QTime(15, 0, 0)); });
  const ContagemCloud b = sincronizar_amostras_cloud(lista);
  EXPECT_EQ(b.recebidas, 300);
  EXPECT_EQ(b.novas, 0);
  EXPECT_EQ(b.atualizadas, 0);
  const auto depois = listar_amostras();
  ASSERT_EQ(depois.size(), 300u);
  for (std::size_t i = 0; i < depois.size(); ++i) {
    EXPECT_EQ(depois[i].id, antes[i].id);
    EXPECT_EQ(depois[i].atualizado_em, antes[i].atualizado_em)
        << depois[i].cloud_sample_id.toStdString();
  }
}

TEST_F(AgendaCloud, MudancasDoCloudERealizadoLocalIntocado) {
  sincronizar_amostras_cloud({amostra("s-1", "CP-1"), amostra("s-2", "CP-2")});
  const long long feito = por_cloud("s-1")->id;
  marcar_realizada(feito, banco_.inserir_ensaio("CP-1"));
  const auto feito_antes = *buscar_amostra(feito);

  Json s1 = amostra("s-1", "CP-1 alterada");
  s1["status"] = "cancelled";
  Json s2 = amostra("s-2", "CP-2");
  s2["status"] = "cancelled";
  s2["updated_at"] = "2026-03-02T10:00:00Z";
  ContagemCloud c = sincronizar_amostras_cloud({s1, s2});
  EXPECT_EQ(c.atualizadas, 1);
  const auto feito_depois = *buscar_amostra(feito);
  EXPECT_EQ(feito_depois.numero_amostra, feito_antes.numero_amostra);
  EXPECT_EQ(feito_depois.status, "REALIZADO");
  EXPECT_EQ(feito_depois.atualizado_em, feito_antes.atualizado_em);
  EXPECT_EQ(por_cloud("s-2")->status, "CANCELADO");
  EXPECT_EQ(por_cloud("s-2")->origem, "CLOUD");

  // Scheduled again on the portal: pending again here.
  s2["status"] = "scheduled";
  s2["updated_at"] = "2026-03-03T10:00:00Z";
  c = sincronizar_amostras_cloud({s2});
  EXPECT_EQ(c.atualizadas, 1);
  EXPECT_EQ(por_cloud("s-2")->status, "PENDENTE");
  EXPECT_EQ(por_cloud("s-2")->cloud_atualizado_em, "2026-03-03T10:00:00Z");
  // Nothing is deleted when a sample leaves the list.
  sincronizar_amostras_cloud({});
  EXPECT_EQ(listar_amostras().size(), 2u);
}

TEST_F(AgendaCloud, DataAsVesperasDaMeiaNoiteUtc) {
  FusoHorario brasilia("America/Sao_Paulo");
  Json a = amostra("s-1");
  a["molded_at"] = "2026-02-11T01:30:00Z";  // the evening of the 10th here
  a["rupture_date"] = "2026-03-11T01:30:00Z";
  sincronizar_amostras_cloud({a});
  const auto i = por_cloud("s-1");
  ASSERT_TRUE(i);
  EXPECT_EQ(i->data_moldagem, "10/02/2026");
  EXPECT_EQ(i->data_prevista, "10/03/2026");
  EXPECT_EQ(i->status_exibicao, "HOJE");
}

}  // namespace
}  // namespace korva::agenda_amostras
