/*
 * Checks how the press settings turn into what is shown: decimal places, capacity, name, serial
 * number and summary lines. The path-based functions read JSON that each test writes to its own
 * temporary folder, while the summary test passes records already in memory. Both routes follow
 * one rule: the profile names the press only when model and serial number are both filled,
 * otherwise the name is built from the configured capacity.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/arquivo_json.h"
#include "settings/equipamento.h"
#include "settings/perfil_equipamento.h"
#include "support/impressao_qt.h"

namespace korva {
namespace {

// The result stays within 0 to 3: 7 becomes 3 and -2 becomes 0. Fractions are cut, so 1.9 gives 1,
// and numeric text counts. Anything unreadable, even a config that is not an object, gives 2.
TEST(Equipamento, CasasDecimais) {
  struct Caso {
    Json config;
    int casas;
  } casos[] = {{Json::object(), 2},
               {Json{{"casas_decimais", 3}}, 3},
               {Json{{"casas_decimais", 7}}, 3},
               {Json{{"casas_decimais", -2}}, 0},
               {Json{{"casas_decimais", 1.9}}, 1},
               {Json{{"casas_decimais", "0"}}, 0},
               {Json{{"casas_decimais", "dois"}}, 2},
               {Json{{"casas_decimais", nullptr}}, 2},
               {Json::array(), 2}};
  for (const auto& c : casos) EXPECT_EQ(casas_decimais_equipamento(c.config), c.casas) << c.config;
}

TEST(Equipamento, CapacidadeDaConfiguracao) {
  QTemporaryDir tmp;
  const QString p = tmp.filePath("configuracao_equipamento.json");
  EXPECT_EQ(capacidade_prensa_tf(p), 100);  // no file
  // A decimal comma is accepted and the fraction dropped (150.9 gives 150). Zero counts as no
  // capacity and falls back to 100, like text or null.
  struct Caso {
    Json valor;
    int esperado;
  } casos[] = {{150, 150},   {"200", 200}, {"70,0", 70},  {150.9, 150},
               {"abc", 100}, {0, 100},     {nullptr, 100}};
  for (const auto& c : casos) {
    Json j;
    j["capacidade_tf"] = c.valor;
    // Every case overwrites the same file, so a failed write must stop the test or the read would
    // see the previous case's value.
    ASSERT_TRUE(gravar_json_atomico(p, j));
    EXPECT_EQ(capacidade_prensa_tf(p), c.esperado) << c.valor.dump();
  }
}

TEST(Equipamento, NomeDaPrensaPeloPerfilOuPelaCapacidade) {
  QTemporaryDir tmp;
  const QString perfil = tmp.filePath("perfil_equipamento.json");
  const QString config = tmp.filePath("configuracao_equipamento.json");
  // 150 differs from the default 100, so "PRENSA 150t" proves the name came from this file.
  ASSERT_TRUE(gravar_json_atomico(config, Json{{"capacidade_tf", 150}}));
  using Par = std::pair<QString, QString>;
  EXPECT_EQ(nome_e_serie_prensa(perfil, config), (Par{"PRENSA 150t", "-"}));  // no profile
  struct Caso {
    Json perfil;
    Par esperado;
  } casos[] = {
      {{{"modelo", "TRL 200t"}, {"numero_serie", "S-77"}}, {"TRL 200t", "S-77"}},
      {{{"numero_serie", "S-1"}}, {"TRL 100t", "S-1"}},  // the model's default
      {{{"modelo", "TRV PLUS 70t"}, {"numero_serie", "  "}}, {"PRENSA 150t", "-"}},
      {{{"modelo", ""}, {"numero_serie", "S-2"}}, {"PRENSA 150t", "-"}},
  };
  // A missing model is filled from the defaults, but one stored as empty is not: that case loses
  // its serial number S-2 too.
  for (const auto& c : casos) {
    ASSERT_TRUE(gravar_json_atomico(perfil, c.perfil));
    EXPECT_EQ(nome_e_serie_prensa(perfil, config), c.esperado) << c.perfil.dump();
  }
}

// A stored profile: the given fields over the defaults, as carregar_perfil gives it.
Json perfil_com(const Json& campos) {
  Json p = PERFIL_PADRAO();
  // Overwriting keeps an explicit empty value, which the cases without model or serial number rely
  // on.
  for (const auto& [k, v] : campos.items()) p[k] = v;
  return p;
}

// What the window shows of the press comes from one read of each file.
TEST(Equipamento, ResumoDoPerfilEDaConfiguracao) {
  const Json config{{"identificacao", "PRENSA 2"}, {"capacidade_tf", "150"}, {"casas_decimais", 3}};
  struct Caso {
    const char* nome;
    Json perfil;
    std::optional<Json> config;
    QString nome_prensa, serie;
    bool configurado;
    // The profile's capacity counts only when the profile is configured: "100,5" gives 100.5, but
    // 80 without a serial number yields the configuration's 150.
    double capacidade;
    QString resumo_perfil;
  } casos[] = {
      {"nada gravado", PERFIL_PADRAO(), std::nullopt, "PRENSA 100t", "-", false, 100.0,
       "TRL 100t · número de série não cadastrado"},
      {"so a configuracao", PERFIL_PADRAO(), config, "PRENSA 150t", "-", false, 150.0,
       "TRL 100t · número de série não cadastrado"},
      {"perfil completo",
       perfil_com({{"modelo", " TRL 100t "},
                   {"numero_serie", "S-1"},
                   {"certificado_calibracao_numero", "C-9"},
                   {"capacidade_tf", "100,5"}}),
       config, "TRL 100t", "S-1", true, 100.5, "TRL 100t · Série S-1 · Cert. C-9"},
      {"perfil sem serie", perfil_com({{"numero_serie", "  "}, {"capacidade_tf", 80}}), config,
       "PRENSA 150t", "-", false, 150.0, "TRL 100t · número de série não cadastrado"},
      {"perfil sem modelo", perfil_com({{"modelo", ""}, {"numero_serie", "S-3"}}), config,
       "PRENSA 150t", "-", false, 150.0, "PRENSA KDX · Série S-3"},
  };
  for (const auto& c : casos) {
    const ResumoEquipamento r = resumir_equipamento(c.perfil, c.config);
    EXPECT_EQ(r.nome, c.nome_prensa) << c.nome;
    EXPECT_EQ(r.serie, c.serie) << c.nome;
    EXPECT_EQ(r.perfil_configurado, c.configurado) << c.nome;
    EXPECT_DOUBLE_EQ(r.capacidade_tf, c.capacidade) << c.nome;
    EXPECT_EQ(r.resumo_perfil, c.resumo_perfil) << c.nome;
    EXPECT_EQ(r.casas_decimais, c.config ? 3 : 2) << c.nome;
    // This line ignores the profile: the complete one has 100.5, yet 150 tf is shown. IN.HI stays
    // 110 at either capacity; only its decimals follow the configuration.
    EXPECT_EQ(r.resumo_configuracao,
              c.config ? "PRENSA 2  |  150 tf  |  IN.HI: 110,000 tf  |  4–20 mA  |  DP.POS: 0,000"
                       : "PRENSA KDX  |  100 tf  |  IN.HI: 110,00 tf  |  4–20 mA  |  DP.POS: 0,00")
        << c.nome;
  }
}

}  // namespace
}  // namespace korva
