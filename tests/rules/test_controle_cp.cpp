// The statistical control's calculations on plain rows and maps: normalisation, psi6, exemplar
// formation, partial and total sampling, the group's configuration and the group calculation.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "rules/controle_cp.h"

namespace korva::controle_cp {
namespace {

// Builds a specimen row with just the fields these tests set. The number is the id as text, and a
// missing strength stands for a specimen without a result.
RegistroEnsaio cp(long long id, std::optional<double> resistencia,
                  const QString& tipo = QStringLiteral("CP 10x20")) {
  RegistroEnsaio e;
  e.id = id;
  e.tipo_amostra = tipo;
  e.numero_amostra = QString::number(id);
  e.resistencia_mpa = resistencia;
  return e;
}

// Complete exemplars "1", "2", … whose larger result is the given strength (the other result is
// one MPa lower), ids from 1.
struct Amostra {
  std::vector<RegistroEnsaio> ensaios;
  // Maps a test id to the exemplar number as written by the user, so spacing and letter case can
  // differ between two ids of one exemplar.
  std::map<long long, QString> mapa;
};
// Each strength r becomes two specimens, r - 1 and r. For {30, 25}, ids 1 and 2 (29 and 30) form
// exemplar "1" and ids 3 and 4 (24 and 25) form "2". Since an exemplar takes its larger result,
// its strength is r itself.
Amostra exemplares_com(const std::vector<double>& resistencias) {
  Amostra a;
  long long id = 1;
  int numero = 1;
  for (double r : resistencias) {
    for (double v : {r - 1.0, r}) {
      a.ensaios.push_back(cp(id, v));
      // The id advances here, after the row above has used it, so the row and its map entry share
      // the same id.
      a.mapa[id++] = QString::number(numero);
    }
    ++numero;
  }
  return a;
}

// Gives every mapped specimen the same sampling and condition, spelled as passed in. Tests that
// need a mixed group copy this map and change single entries.
std::map<long long, DadosControleCp> controle(const Amostra& a, const QString& amostragem,
                                              const QString& condicao) {
  std::map<long long, DadosControleCp> d;
  for (const auto& [id, numero] : a.mapa) d[id] = {true, numero, amostragem, condicao};
  return d;
}

// Every input goes through both normalisers, so a row meant for one also checks the other's
// fallback: "100" is no known condition and gives "A", while " b " is no known sampling and gives
// "Parcial". Surrounding spaces and letter case are ignored.
TEST(ControleCp, Normalizacoes) {
  const struct {
    QString entrada, amostragem, condicao;
  } casos[] = {
      {"100", "Total (100%)", "A"},
      {" TOTAL ", "Total (100%)", "A"},
      {"total (100%)", "Total (100%)", "A"},
      {"100%", "Total (100%)", "A"},
      {"parcial", "Parcial", "A"},
      {"", "Parcial", "A"},
      {"qualquer", "Parcial", "A"},
      {" b ", "Parcial", "B"},
      {"c", "Parcial", "C"},
      {"D", "Parcial", "A"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(normalizar_amostragem(c.entrada), c.amostragem) << c.entrada.toStdString();
    EXPECT_EQ(normalizar_condicao(c.entrada), c.condicao) << c.entrada.toStdString();
  }
  EXPECT_TRUE(eh_tipo_cp(" cp 10x20"));
  // Spaces around the type and its letter case are forgiven, but the space after "CP" is required.
  EXPECT_FALSE(eh_tipo_cp("CP10x20"));
  EXPECT_FALSE(eh_tipo_cp("Bloco 14"));
}

// Besides plain lookups, the rows pin the edges: 16 and 40 both give 1.02, anything below 2 or NaN
// gives no coefficient, and an unknown condition such as "x" is read as A. For 9.7 the result is
// the 0.96 of 9, so the fraction is dropped rather than rounded up.
TEST(ControleCp, Psi6TabeladoInterpoladoEForaDaTabela) {
  const struct {
    double n;
    QString condicao;
    std::optional<double> psi6;
  } casos[] = {
      {6, "A", 0.92},  {7, "B", 0.91},  {9, "A", 0.96},  {11, "A", 0.98},  {13, "A", 0.995},
      {15, "A", 1.01}, {9, "B", 0.945}, {11, "C", 0.97}, {13, "B", 0.99},  {15, "C", 1.01},
      {16, "A", 1.02}, {40, "B", 1.02}, {2, "x", 0.82},  {9.7, "A", 0.96}, {1, "A", {}},
      {0, "B", {}},    {-3, "A", {}},   {NAN, "A", {}},
  };
  for (const auto& c : casos) {
    const auto psi6 = calcular_psi6(c.n, c.condicao);
    // Both sides must agree on having a value before the dereference below, which would be
    // undefined on an empty optional.
    ASSERT_EQ(psi6.has_value(), c.psi6.has_value()) << c.n;
    if (c.psi6) {
      EXPECT_NEAR(*psi6, *c.psi6, 1e-12) << c.n << " " << c.condicao.toStdString();
    }
  }
}

// Grouping works on the trimmed number without regard to case, so "10" and " 10" meet, as do "X"
// and "x". Only a pair with both results is complete and gets a strength; one, three or a missing
// result each leads to its own status with no strength.
TEST(ControleCp, FormacaoOrdemEStatus) {
  const std::vector<RegistroEnsaio> ensaios{
      cp(1, 30.0),
      cp(2, 28.0),  // "2": complete, the larger result
      cp(3, 25.0),
      cp(4, 26.0),  // "10" and " 10": one exemplar
      cp(5, 20.0),  // "ex-1": alone
      cp(6, 21.0),
      cp(7, 22.0),
      cp(8, 23.0),  // "X": three specimens
      cp(9, 24.0),
      cp(10, std::nullopt),  // "Y": one without a result
      cp(11, 31.0),
      cp(12, 32.0),              // without a number, each alone
      cp(13, 40.0, "Bloco 14"),  // other types take no part
  };
  // Id 11 has a blank number and id 12 has no entry at all; both must end up unidentified. Id 13
  // carries the number "2" but is a block, so counting it would turn the complete pair "2" into a
  // group of three.
  const std::map<long long, QString> mapa{{1, "2"},    {2, "2"},  {3, "10"}, {4, " 10"},
                                          {5, "ex-1"}, {6, "X"},  {7, "x"},  {8, "X"},
                                          {9, "Y"},    {10, "Y"}, {11, " "}, {13, "2"}};
  const auto ex = formar_exemplares(ensaios, mapa);
  // The expected order is that of text, not of numbers, so "10" comes before "2". Exemplars
  // without identification come last, one for each specimen.
  const struct {
    QString numero, status;
    std::vector<long long> ids;
    std::optional<double> resistencia;
  } esperado[] = {
      {"10", STATUS_COMPLETO, {3, 4}, 26.0},    {"2", STATUS_COMPLETO, {1, 2}, 30.0},
      {"ex-1", STATUS_INCOMPLETO, {5}, {}},     {"X", STATUS_REVISAR_MAIS_DE_2, {6, 7, 8}, {}},
      {"Y", STATUS_REVISAR, {9, 10}, {}},       {"", STATUS_SEM_IDENTIFICACAO, {11}, {}},
      {"", STATUS_SEM_IDENTIFICACAO, {12}, {}},
  };
  ASSERT_EQ(ex.size(), std::size(esperado));
  for (std::size_t i = 0; i < ex.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ex[i].numero_exemplar, esperado[i].numero);
    EXPECT_EQ(ex[i].status, esperado[i].status);
    // Comparing the ids as a list checks both which specimens were grouped and their order inside
    // the exemplar.
    std::vector<long long> ids;
    for (const auto& e : ex[i].ensaios) ids.push_back(e.id);
    EXPECT_EQ(ids, esperado[i].ids);
    EXPECT_EQ(ex[i].resistencia_exemplar, esperado[i].resistencia);
  }
  EXPECT_EQ(contar_exemplares_completos(ex), 2);
}

TEST(ControleCp, ParcialDeSeisASeteEVinte) {
  {
    // The strengths arrive unsorted. With n = 6, m is 3 and fm is the third sorted value, 27. The
    // expression is 2 × (25 + 26) / 2 - 27 = 24, the floor is 0.92 × 25 = 23, and the larger one,
    // 24, is the estimate.
    const auto a = exemplares_com({30, 25, 28, 26, 29, 27});
    const auto r = calcular_fck_parcial(a.ensaios, a.mapa, "A");
    ASSERT_TRUE(r.disponivel) << r.motivo.toStdString();
    EXPECT_EQ(r.metodo, METODO_PARCIAL_6_A_19);
    EXPECT_EQ(r.n, 6);
    EXPECT_EQ(r.valores_ordenados, (std::vector<double>{25, 26, 27, 28, 29, 30}));
    EXPECT_FALSE(r.valor_descartado);
    EXPECT_EQ(r.m, 3);
    EXPECT_DOUBLE_EQ(*r.fm, 27.0);
    EXPECT_DOUBLE_EQ(*r.f1, 25.0);
    EXPECT_DOUBLE_EQ(*r.fck_expressao, 24.0);
    EXPECT_DOUBLE_EQ(*r.psi6, 0.92);
    EXPECT_DOUBLE_EQ(*r.limite_psi, 23.0);
    EXPECT_DOUBLE_EQ(*r.fck_estimado, 24.0);
    EXPECT_EQ(r.exemplares.size(), 6u);
  }
  {
    // With an odd count the highest value, 31, is left out of the estimate, so m stays 3. It still
    // counts in n and in the sorted list. The floor is now 0.91 × 25 = 22.75, and the expression
    // still wins with 24.
    const auto a = exemplares_com({25, 26, 27, 28, 29, 30, 31});
    const auto r = calcular_fck_parcial(a.ensaios, a.mapa, "B");
    ASSERT_TRUE(r.disponivel);
    EXPECT_EQ(r.n, 7);
    EXPECT_EQ(r.valores_ordenados.size(), 7u);
    EXPECT_EQ(r.valor_descartado, 31.0);
    EXPECT_EQ(r.m, 3);
    EXPECT_DOUBLE_EQ(*r.fck_expressao, 24.0);
    EXPECT_DOUBLE_EQ(*r.psi6, 0.91);
    EXPECT_DOUBLE_EQ(*r.limite_psi, 22.75);
    EXPECT_DOUBLE_EQ(*r.fck_estimado, 24.0);
  }
  {
    std::vector<double> v;
    // The strengths run from 20.0 to 29.5, with mean 24.75. The sample deviation, dividing by n -
    // 1, is √8.75 ≈ 2.958, and 24.75 - 1.65 × 2.958 ≈ 19.869.
    for (int i = 0; i < 20; ++i) v.push_back(20.0 + 0.5 * i);
    const auto a = exemplares_com(v);
    const auto r = calcular_fck_parcial(a.ensaios, a.mapa, "A");
    ASSERT_TRUE(r.disponivel);
    EXPECT_EQ(r.metodo, METODO_PARCIAL_20_MAIS);
    EXPECT_EQ(r.n, 20);
    EXPECT_DOUBLE_EQ(*r.media, 24.75);
    EXPECT_NEAR(*r.sd, 2.958, 5e-4);
    EXPECT_NEAR(*r.fck_estimado, 19.869, 5e-4);
    // From 20 exemplars on, the estimate comes from mean and deviation, so the fields of the
    // smaller-sample method stay empty.
    EXPECT_FALSE(r.m);
    EXPECT_FALSE(r.psi6);
  }
}

// The condition is reported as ψ6 read it, whatever the caller's spelling.
TEST(ControleCp, ParcialDevolveACondicaoNormalizada) {
  // Six exemplars are used because ψ6 differs there between condition A (0.92) and conditions B
  // and C (0.89), so a wrongly read condition also shows in the coefficient.
  const auto a = exemplares_com({25, 26, 27, 28, 29, 30});
  const std::tuple<const char*, const char*, double> casos[] = {
      {"b", "B", 0.89}, {" c ", "C", 0.89}, {"a", "A", 0.92}, {"D", "A", 0.92}, {"", "A", 0.92}};
  for (const auto& [escrita, normalizada, psi6] : casos) {
    SCOPED_TRACE(escrita);
    const auto r = calcular_fck_parcial(a.ensaios, a.mapa, QString::fromUtf8(escrita));
    ASSERT_TRUE(r.disponivel);
    EXPECT_EQ(r.condicao_preparo, QString::fromUtf8(normalizada));
    EXPECT_DOUBLE_EQ(*r.psi6, psi6);
  }
}

// One incomplete exemplar blocks both methods, even when six complete ones would be enough for the
// partial estimate. The result still lists all seven exemplars, while n counts the six complete
// ones.
TEST(ControleCp, ParcialETotalIndisponiveis) {
  // Both methods open their refusal with this text and differ in the last words, which the checks
  // below append.
  const QString incompletos = QStringLiteral(
      "Existem exemplares incompletos ou sem identificação. Complete todos os pares de CPs antes ");
  auto a = exemplares_com({25, 26, 27, 28, 29, 30});
  // Id 99 lies well past the twelve ids already used, so it cannot overwrite an existing
  // specimen's map entry.
  a.ensaios.push_back(cp(99, 31.0));  // a seventh exemplar with one specimen
  a.mapa[99] = "7";
  const auto p = calcular_fck_parcial(a.ensaios, a.mapa, "A");
  EXPECT_FALSE(p.disponivel);
  EXPECT_EQ(p.motivo, incompletos + "do cálculo.");
  EXPECT_EQ(p.n, 6);
  EXPECT_EQ(p.exemplares.size(), 7u);
  const auto t = calcular_controle_total(a.ensaios, a.mapa, 20.0);
  EXPECT_FALSE(t.disponivel);
  EXPECT_EQ(t.motivo, incompletos + "da análise.");
  EXPECT_TRUE(t.resultados.empty());

  // Here all the pairs are complete, so the refusal comes from the count alone: five is one short
  // of the minimum.
  const auto cinco = exemplares_com({25, 26, 27, 28, 29});
  const auto r = calcular_fck_parcial(cinco.ensaios, cinco.mapa, "A");
  EXPECT_FALSE(r.disponivel);
  EXPECT_EQ(r.n, 5);
  EXPECT_TRUE(
      r.motivo.startsWith("O cálculo automático por amostragem parcial exige pelo menos 6 "
                          "exemplares completos."));
}

// In total sampling each exemplar is judged against the limit separately, and equality passes: 25
// meets a limit of 25. Without a limit, or with an infinite one, the calculation still runs but
// the verdict and the specified strength stay empty.
TEST(ControleCp, TotalPorExemplar) {
  const auto a = exemplares_com({25, 30});
  const struct {
    std::optional<double> limite;
    std::optional<bool> atende_25, atende_30;
  } casos[] = {{28.0, false, true}, {25.0, true, true}, {{}, {}, {}}, {INFINITY, {}, {}}};
  for (const auto& c : casos) {
    const auto r = calcular_controle_total(a.ensaios, a.mapa, c.limite);
    ASSERT_TRUE(r.disponivel);
    EXPECT_EQ(r.metodo, METODO_TOTAL_100);
    EXPECT_EQ(r.n, 2);
    ASSERT_EQ(r.resultados.size(), 2u);
    EXPECT_EQ(r.resultados[0].numero_exemplar, "1");
    EXPECT_EQ(r.resultados[0].resistencia_exemplar, 25.0);
    EXPECT_EQ(r.resultados[0].atende, c.atende_25);
    EXPECT_EQ(r.resultados[1].atende, c.atende_30);
    EXPECT_EQ(r.resultados[1].fck_especificado.has_value(), c.atende_30.has_value());
  }
}

TEST(ControleCp, ConfiguracaoDoGrupo) {
  const auto a = exemplares_com({25, 26});  // ids 1..4
  // The shared starting point is a uniform group. Each case below that needs a deviation alters
  // its own copy, so the cases do not affect one another.
  auto d = controle(a, "Parcial", "B");
  const struct {
    const char* caso;
    std::map<long long, DadosControleCp> dados;
    bool disponivel;
    QString motivo, amostragem, condicao;
  } casos[] = {
      {"sem registro",
       {},
       false,
       "Os ensaios são legados ou não possuem tipo de amostragem registrado.",
       "",
       ""},
      {"parcial B", d, true, "", "Parcial", "B"},
      {"amostragens",
       [&] {
         auto x = d;
         // "100" normalises to total sampling, which clashes with the partial sampling of the
         // other three specimens. One differing specimen is enough.
         x[3].tipo_amostragem = "100";
         return x;
       }(),
       false, "O grupo possui tipos de amostragem diferentes.", "", ""},
      {"condições",
       [&] {
         auto x = d;
         // The sampling still agrees here, so it is reported along with the refusal, and just the
         // condition is left blank.
         x[2].condicao_preparo = "c";
         return x;
       }(),
       false, "O grupo possui condições de preparo diferentes.", "Parcial", ""},
      {"total", controle(a, "Total (100%)", "A"), true, "", "Total (100%)", "A"},
      {"sem amostragem ignorado",
       [&] {
         auto x = d;
         // A blank sampling takes the specimen out of the comparison altogether. Its condition "C"
         // would otherwise clash with the group's B.
         x[4].tipo_amostragem = " ";
         x[4].condicao_preparo = "C";
         return x;
       }(),
       true, "", "Parcial", "B"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const auto r = obter_configuracao_grupo(a.ensaios, c.dados);
    EXPECT_EQ(r.disponivel, c.disponivel);
    EXPECT_EQ(r.motivo, c.motivo);
    EXPECT_EQ(r.tipo_amostragem, c.amostragem);
    EXPECT_EQ(r.condicao_preparo, c.condicao);
  }
}

TEST(ControleCp, CalculoDoGrupoSegueAConfiguracao) {
  const auto a = exemplares_com({25, 26, 27, 28, 29, 30});
  // The estimate for these strengths is 24, from 2 × 25.5 - 27, which beats 0.92 × 25 = 23. The
  // limits 23.5 and 24.5 lie on either side of it, giving one pass and one failure.
  const auto parcial = calcular_controle_grupo(a.ensaios, controle(a, "Parcial", "A"), 23.5);
  ASSERT_TRUE(parcial.disponivel);
  EXPECT_EQ(parcial.metodo, METODO_PARCIAL_6_A_19);
  EXPECT_EQ(parcial.tipo_amostragem, "Parcial");
  EXPECT_EQ(parcial.condicao_preparo, "A");
  EXPECT_EQ(parcial.fck_especificado, 23.5);
  EXPECT_EQ(parcial.atende_fck, true);
  EXPECT_EQ(calcular_controle_grupo(a.ensaios, controle(a, "Parcial", "A"), 24.5).atende_fck,
            false);
  // With no limit there is nothing to compare, so the verdict is empty rather than false.
  const auto sem_limite = calcular_controle_grupo(a.ensaios, controle(a, "Parcial", "A"));
  EXPECT_FALSE(sem_limite.fck_especificado);
  EXPECT_FALSE(sem_limite.atende_fck);

  const auto total = calcular_controle_grupo(a.ensaios, controle(a, "Total (100%)", "A"), 26.0);
  ASSERT_TRUE(total.disponivel);
  EXPECT_EQ(total.metodo, METODO_TOTAL_100);
  EXPECT_EQ(total.tipo_amostragem, "Total (100%)");
  EXPECT_EQ(total.resultados.size(), 6u);

  // The reason found while reading the group's configuration is handed on unchanged.
  const auto nada = calcular_controle_grupo(a.ensaios, {}, 26.0);
  EXPECT_FALSE(nada.disponivel);
  EXPECT_EQ(nada.motivo, "Os ensaios são legados ou não possuem tipo de amostragem registrado.");
}

// Only cylinders count: a block with control data makes no group controlled. A group is mixed when
// some but not all of its cylinders are controlled, and a group without cylinders is not reported
// as fully controlled.
TEST(ControleCp, StatusDoGrupo) {
  const std::vector<RegistroEnsaio> ensaios{cp(1, 30.0), cp(2, 31.0), cp(3, 9.0, "Bloco 9")};
  const DadosControleCp sim{true, "1", "Parcial", "A"};
  const struct {
    std::vector<RegistroEnsaio> ensaios;
    std::map<long long, DadosControleCp> dados;
    bool tem_cp, algum, todos, misto;
  } casos[] = {
      {ensaios, {}, true, false, false, false},
      {ensaios, {{1, sim}}, true, true, false, true},
      {ensaios, {{1, sim}, {2, sim}}, true, true, true, false},
      {{ensaios[2]}, {{3, sim}}, false, false, false, false},
      {{}, {}, false, false, false, false},
  };
  for (const auto& c : casos) {
    const auto s = status_controle_grupo(c.ensaios, c.dados);
    EXPECT_EQ(s.tem_cp, c.tem_cp);
    EXPECT_EQ(s.algum_controlado, c.algum);
    EXPECT_EQ(s.todos_controlados, c.todos);
    EXPECT_EQ(s.misto, c.misto);
  }
}

}  // namespace
}  // namespace korva::controle_cp
