/*
 * Checks the paving-block rules along the path a piece takes, from the text typed in the form to
 * the stress of the run. The form entry feeds a summary line and a collection step, which returns
 * either a complete record or the messages and the fields to mark. An accepted record is applied
 * to the test data, where the general stress conversion reads its plate and factor, and it can
 * also be turned into JSON or back into form text. Most form tests start from one valid piece and
 * change a few fields, so each result can be traced to that change. The estimate of characteristic
 * strength stands apart and works on plain lists of strengths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/formato.h"
#include "base/paleta.h"
#include "base/tipos_ensaio.h"
#include "rules/conversoes.h"
#include "rules/pavers.h"
#include "support/impressao_qt.h"

namespace korva::pavers {
namespace {

using Opt = std::optional<double>;
// Profile names double as lookup keys, so the accents and the middle dot must match the rules' own
// list.
const QString COMERCIAIS = QStringLiteral("Intertravado · veículos comerciais");
const QString PEDESTRES = QStringLiteral("Intertravado · pedestres");
const QString ABRASAO = QStringLiteral("Intertravado · veículos especiais / abrasão");
const QString PERMEAVEL_PEDESTRES = QStringLiteral("Permeável · concreto permeável · pedestres");

std::string s(const QString& q) { return q.toStdString(); }

// The order matters as well as the names, since whole lists are compared.
TEST(Pavers, PerfisNaOrdemDaLista) {
  EXPECT_EQ(
      nomes_perfis(),
      QStringList({PEDESTRES, COMERCIAIS, ABRASAO,
                   QStringLiteral("Permeável · junta alargada · veículos"), PERMEAVEL_PEDESTRES,
                   QStringLiteral("Permeável · concreto permeável · veículos")}));
}

TEST(Pavers, CodigoDeClasseEFatorP) {
  struct Caso {
    QString perfil;
    Opt espessura;
    std::optional<QString> codigo;
    Opt fator;
  } casos[] = {
      {PEDESTRES, 40.0, QStringLiteral("PI-CS-TP-40"), 0.90},
      {PEDESTRES, 60.0, {}, 0.95},  // the factor exists, the profile does not admit 60
      {COMERCIAIS, 80.0, QStringLiteral("PI-CS-TV-80"), 1.00},
      {COMERCIAIS, 100.0, QStringLiteral("PI-CS-TV-100"), 1.05},
      {ABRASAO, 60.0, {}, 0.95},
      {ABRASAO, 100.0, QStringLiteral("PI-CS-TV-A-100"), 1.05},
      {PERMEAVEL_PEDESTRES, 60.0, QStringLiteral("PP-CP-TP-60"), 0.95},
      // Not a whole number: no factor, but the code follows the rounded thickness.
      {COMERCIAIS, 80.4, QStringLiteral("PI-CS-TV-80"), {}},
      {COMERCIAIS, 80.0 + 1e-10, QStringLiteral("PI-CS-TV-80"), 1.00},
      // Halves go to the even neighbour: 80.5 -> 80, 81.5 -> 82 (not admitted), 79.5 -> 80.
      {COMERCIAIS, 80.5, QStringLiteral("PI-CS-TV-80"), {}},
      {COMERCIAIS, 81.5, {}, {}},
      {COMERCIAIS, 79.5, QStringLiteral("PI-CS-TV-80"), {}},
      {QStringLiteral("  Intertravado · pedestres  "), 40.0, QStringLiteral("PI-CS-TP-40"), 0.90},
      {QStringLiteral("Intertravado"), 80.0, {}, 1.00},
      {COMERCIAIS, {}, {}, {}},
      {COMERCIAIS, 120.0, {}, {}},
      {COMERCIAIS, 1e300, {}, {}},
  };
  for (const auto& c : casos) {
    // The label shows a dash for a missing thickness, which cannot be dereferenced.
    const std::string nome = s(c.perfil) + " " + (c.espessura ? std::to_string(*c.espessura) : "-");
    EXPECT_EQ(montar_codigo_classe(c.perfil, c.espessura), c.codigo) << nome;
    EXPECT_EQ(fator_correcao(c.espessura), c.fator) << nome;
  }

  // The class carries both the list of thicknesses its profile admits and the one asked for.
  const auto classe = obter_classe(PEDESTRES, 40.0);
  ASSERT_TRUE(classe);
  EXPECT_EQ(classe->perfil_nome, PEDESTRES);
  EXPECT_EQ(classe->prefixo, "PI-CS-TP");
  EXPECT_EQ(classe->pavimento, "Pavimento intertravado");
  EXPECT_EQ(classe->componente, "Peça de concreto simples");
  EXPECT_EQ(classe->solicitacao, "Tráfego de pedestres");
  EXPECT_EQ(classe->espessuras, std::vector<int>{40});
  EXPECT_EQ(classe->resistencia_28_dias_mpa, 35.0);
  EXPECT_EQ(classe->espessura_nominal_mm, 40);
}

// When the profile changes, the current thickness is kept if the new profile admits it. Otherwise
// 80 is chosen where it exists, even if it is not the first option: commercial with "40" goes to
// "80", not "60". Failing that, the profile's single option is taken, and an unknown profile
// leaves both the list and the selection empty.
TEST(Pavers, ListaDeEspessurasAoTrocarPerfil) {
  struct Caso {
    QString perfil;
    QString atual;
    QStringList opcoes;
    QString selecionada;
  } casos[] = {
      {PEDESTRES, "80", {"40"}, "40"},
      {COMERCIAIS, "60", {"60", "80", "100"}, "60"},
      {COMERCIAIS, "40", {"60", "80", "100"}, "80"},
      {ABRASAO, "60", {"80", "100"}, "80"},
      {PERMEAVEL_PEDESTRES, "80", {"60"}, "60"},
      {QStringLiteral("Outro"), "80", {}, ""},
  };
  for (const auto& c : casos) {
    const auto l = espessuras_para_perfil(c.perfil, c.atual);
    EXPECT_EQ(l.opcoes, c.opcoes) << s(c.perfil);
    EXPECT_EQ(l.selecionada, c.selecionada) << s(c.perfil);
  }
}

// The index is length over thickness, so 200 / 80 = 2.5. Up to and including 4.2 the piece is
// tested in compression, above that in bending. A missing length or a thickness that is not
// positive gives no index.
TEST(Pavers, IndiceDeFormaEMetodo) {
  struct Caso {
    Opt comprimento, espessura, indice;
    std::optional<MetodoEnsaioPaver> metodo;
  } casos[] = {
      {200.0, 80.0, 2.5, MetodoEnsaioPaver::compressao},
      {250.0, 40.0, 6.25, MetodoEnsaioPaver::flexao},
      {168.0, 40.0, 4.2, MetodoEnsaioPaver::compressao},  // the limit itself is compression
      {200.0, 0.0, {}, {}},
      {200.0, -80.0, {}, {}},
      {{}, 80.0, {}, {}},
  };
  for (const auto& c : casos) {
    // Exact comparison works at the limit too: 168 / 40 is one correctly rounded division, so it
    // yields the same double as the literal 4.2.
    EXPECT_EQ(indice_forma(c.comprimento, c.espessura), c.indice);
    // The index is passed straight on, so a missing index must give a missing method and not a
    // default one.
    EXPECT_EQ(metodo_por_indice_forma(indice_forma(c.comprimento, c.espessura)), c.metodo);
  }
  EXPECT_EQ(texto_metodo(MetodoEnsaioPaver::compressao), "compressão");
  EXPECT_EQ(texto_metodo(MetodoEnsaioPaver::flexao), "flexão");
}

// Early installation lowers the minimum to 80 % of the 28-day value, as in 35 to 28 or 50 to 40.
// That needs both the flag and a known age under 28 days; age 0 counts as known, while a missing
// age keeps the full minimum.
TEST(Pavers, ResistenciaMinimaAplicavel) {
  struct Caso {
    QString perfil;
    double espessura;
    std::optional<int> idade;
    bool antecipada;
    double minimo_28, aplicavel;
    bool criterio;
  } casos[] = {
      {COMERCIAIS, 80, 27, true, 35.0, 28.0, true},
      {COMERCIAIS, 80, 28, true, 35.0, 35.0, false},
      {COMERCIAIS, 80, {}, true, 35.0, 35.0, false},
      {COMERCIAIS, 80, 7, false, 35.0, 35.0, false},
      {ABRASAO, 80, 28, false, 50.0, 50.0, false},
      {ABRASAO, 100, 0, true, 50.0, 40.0, true},
      {PERMEAVEL_PEDESTRES, 60, 14, true, 25.0, 20.0, true},
  };
  for (const auto& c : casos) {
    const auto r = resistencia_minima_aplicavel(c.perfil, c.espessura, c.idade, c.antecipada);
    ASSERT_TRUE(r) << s(c.perfil);
    EXPECT_EQ(r->minimo_28_dias_mpa, c.minimo_28) << s(c.perfil);
    EXPECT_DOUBLE_EQ(r->minimo_aplicavel_mpa, c.aplicavel) << s(c.perfil);
    EXPECT_EQ(r->criterio_antecipado, c.criterio) << s(c.perfil);
  }
  // The pedestrian profile does not admit 80 mm, so there is no class to take a minimum from.
  EXPECT_FALSE(resistencia_minima_aplicavel(PEDESTRES, 80.0, 27, true));
  // With age and flag omitted, the 28-day minimum applies.
  EXPECT_EQ(resistencia_minima_aplicavel(COMERCIAIS, 80.0)->minimo_aplicavel_mpa, 35.0);
}

TEST(Pavers, PlacaETensoes) {
  // Leaving out the diameter means the standard 85 mm plate: π × 85² / 4 = 5674.50 mm².
  EXPECT_EQ(formatar_ponto(*area_placa_mm2().valor, 2), "5674.50");
  EXPECT_EQ(formatar_ponto(*area_placa_dm2().valor, 5), "0.56745");
  // The nominal area of the type is the standard plate's.
  EXPECT_EQ(*area_placa_dm2().valor, tipo_ensaio("Piso intertravado")->area_dm2);

  struct Caso {
    Opt espessura;
    QString esperado;
  } casos[] = {{80.0, "51.85"}, {100.0, "54.44"}, {40.0, "46.66"}, {60.0, "49.25"}};
  // 30 tonne-force is 294199.5 N, and over 5674.50 mm² that gives 51.85 MPa. The rows above
  // multiply this by the thickness factor, for example × 1.05 = 54.44 at 100 mm and × 0.90 = 46.66
  // at 40 mm.
  EXPECT_EQ(formatar_ponto(*resistencia_base_mpa(30.0).valor, 2), "51.85");
  for (const auto& c : casos)
    EXPECT_EQ(formatar_ponto(*resistencia_corrigida_mpa(30.0, c.espessura).valor, 2), c.esperado);

  const QString msg = QStringLiteral("O diâmetro da placa deve ser maior que zero.");
  // An empty diameter passed explicitly is an error, unlike an omitted argument, which falls back
  // to the standard plate. NaN must be refused as well, and the same reason has to reach every
  // function that depends on the area.
  for (Opt d : {Opt(0.0), Opt(-85.0), Opt(), Opt(NAN)}) {
    EXPECT_FALSE(area_placa_mm2(d).valor);
    EXPECT_EQ(area_placa_mm2(d).motivo, msg);
    EXPECT_EQ(area_placa_dm2(d).motivo, msg);
    EXPECT_EQ(resistencia_base_mpa(30.0, d).motivo, msg);
    EXPECT_EQ(resistencia_corrigida_mpa(30.0, 80.0, d).motivo, msg);
  }
  // Absent inputs give nothing, without a reason to show.
  EXPECT_FALSE(resistencia_base_mpa({}).valor);
  EXPECT_TRUE(resistencia_base_mpa({}).motivo.isEmpty());
  // A thickness of 80.4 has no factor, so there is no corrected stress, and as with a missing load
  // no reason is given.
  EXPECT_FALSE(resistencia_corrigida_mpa(30.0, 80.4).valor);
  EXPECT_TRUE(resistencia_corrigida_mpa(30.0, 80.4).motivo.isEmpty());
}

// The run computes the paving block's stress itself from the test record; a saved base stress and
// the stress shown must be the very same numbers these rules give.
TEST(Pavers, TensaoIgualAoCalculoDoEnsaio) {
  for (double d : {84.5, 85.0, 85.5}) {
    for (double espessura : {40.0, 60.0, 80.0, 100.0}) {
      DadosEnsaio dados;
      dados.paver_diametro_placa_mm = d;
      // The factor is stored in the record beforehand because the general conversion does not know
      // the thickness; the rule on the other side looks it up itself.
      dados.paver_fator_p = fator_correcao(espessura);
      for (double carga : {0.0, 12.34, 30.0, 87.6}) {
        // The comparison is exact, without a tolerance, so changing the order of the
        // multiplications or divisions on one side alone could break it in the last digit.
        EXPECT_EQ(calcular_mpa_base(carga, "Piso intertravado", dados),
                  *resistencia_base_mpa(carga, d).valor);
        EXPECT_EQ(calcular_mpa(carga, "Piso intertravado", dados),
                  *resistencia_corrigida_mpa(carga, espessura, d).valor);
      }
    }
  }
}

TEST(Pavers, MediasEDesvioDeMassa) {
  // A decimal comma is accepted, and text that is not a number is left out of both sum and count:
  // (200 + 201.5) / 2 = 200.75.
  EXPECT_EQ(media_medicoes({"200", "201,5", "abc", ""}), 200.75);
  EXPECT_EQ(media_medicoes({"0", "-3", "6"}), 1.0);  // zero and negatives are readings
  EXPECT_EQ(media_medicoes({"", " ", "x"}), std::nullopt);

  // The deviation is relative to the reference mass: (3800 - 3700) / 3700 = 2.7027 %. A reference
  // that is missing, zero or negative gives no deviation, which avoids dividing by zero.
  EXPECT_EQ(formatar_ponto(*desvio_massa_percentual(3800.0, 3700.0), 4), "2.7027");
  EXPECT_EQ(desvio_massa_percentual(3600.0, 3600.0), 0.0);
  EXPECT_EQ(desvio_massa_percentual(3800.0, {}), std::nullopt);
  EXPECT_EQ(desvio_massa_percentual(3800.0, 0.0), std::nullopt);
  EXPECT_EQ(desvio_massa_percentual(3800.0, -1.0), std::nullopt);
  EXPECT_EQ(desvio_massa_percentual({}, 3700.0), std::nullopt);
}

// The tolerance includes its limit: a mean of 83.0 against a nominal 80 still conforms. When a
// nominal size is zero or negative it counts as not informed, and its mean is then not compared,
// so one gap does not produce two messages.
TEST(Pavers, ValidacaoDimensional) {
  struct Caso {
    const char* nome;
    std::array<Opt, 6> v;  // nominal C, L, E, then the means
    QStringList erros;
  } casos[] = {
      {"conforme", {200.0, 100.0, 80.0, 202.9, 97.1, 83.0}, {}},
      {"nada informado",
       {Opt(), Opt(), Opt(), Opt(), Opt(), Opt()},
       {"comprimento nominal não informado", "largura nominal não informada",
        "espessura nominal não informada", "média de comprimento não informada",
        "média de largura não informada", "média de espessura não informada"}},
      {"nominais zerados sem médias fora da tolerância",
       {0.0, -1.0, 80.0, 200.0, 100.0, 80.0},
       {"comprimento nominal não informado", "largura nominal não informada"}},
      {"limites de tamanho e espessura",
       {260.0, 90.0, 70.0, 260.0, 90.0, 70.0},
       {"comprimento nominal superior a 250 mm", "largura nominal inferior a 97 mm",
        "espessura nominal deve ser 40, 60, 80 ou 100 mm"}},
      {"placa",
       {250.0, 100.0, 40.0, 250.0, 100.0, 40.0},
       {"índice de forma superior a 4,2: o componente deve ser ensaiado à flexão"}},
      {"médias fora da tolerância",
       {200.0, 100.0, 80.0, 204.0, 96.9, 76.9},
       {"comprimento médio fora da tolerância de ± 3 mm",
        "largura médio fora da tolerância de ± 3 mm",
        "espessura médio fora da tolerância de ± 3 mm"}},
  };
  for (const auto& c : casos) {
    const auto r = validar_dimensoes(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]);
    EXPECT_EQ(r.erros, c.erros) << c.nome;
    // A piece conforms exactly when the error list is empty, so the flag and the messages cannot
    // disagree.
    EXPECT_EQ(r.conforme, c.erros.isEmpty()) << c.nome;
  }
  EXPECT_EQ(validar_dimensoes(200.0, 100.0, 80.0, 200.0, 100.0, 80.0).indice_forma, 2.5);
}

TEST(Pavers, CoeficientePsi) {
  // The gap at 17 is deliberate: 16 and 18 have coefficients and 17 has none. Below 6 there is
  // none either, while 18 and 40 share 1.04.
  const std::pair<int, Opt> casos[] = {{0, {}},    {5, {}},    {6, 0.89}, {7, 0.91},  {10, 0.96},
                                       {14, 1.00}, {16, 1.02}, {17, {}},  {18, 1.04}, {40, 1.04}};
  for (const auto& [n, psi] : casos) EXPECT_EQ(psi_para_quantidade(n), psi) << n;
}

TEST(Pavers, FpkEstimado) {
  // The values are unsorted on purpose. Sorted, i is 3, the mean of 36 and 37 is 36.5, and the
  // expression is 2 × 36.5 - 38 = 35. That beats 0.89 × 36 = 32.04.
  const std::vector<double> seis = {41, 36, 40, 38, 42, 37};
  // The explicit span selects the overload for plain numbers; another one takes optional
  // strengths, as used further down.
  const auto r6 = calcular_fpk_2026(std::span<const double>(seis));
  ASSERT_TRUE(r6.disponivel);
  EXPECT_EQ(r6.n, 6);
  EXPECT_EQ(r6.i, 3);
  EXPECT_EQ(r6.psi, 0.89);
  EXPECT_EQ(r6.valores_ordenados, (std::vector<double>{36, 37, 38, 40, 41, 42}));
  EXPECT_EQ(r6.valores_somados, (std::vector<double>{36, 37}));
  EXPECT_EQ(r6.media_parcial, 36.5);
  EXPECT_EQ(r6.fpi, 38.0);
  EXPECT_EQ(r6.fp1, 36.0);
  EXPECT_DOUBLE_EQ(r6.fpk_expressao, 35.0);
  EXPECT_DOUBLE_EQ(r6.limite_psi, 32.04);
  EXPECT_DOUBLE_EQ(r6.fpk_adotado, 35.0);

  std::vector<double> vinte;
  // Twenty values from 49 down to 30, so the other side of the maximum wins. With i = 10 the nine
  // lowest average 34 and the expression is 68 - 39 = 29, while the floor is 1.04 × 30 = 31.2.
  for (int v = 49; v >= 30; --v) vinte.push_back(v);
  const auto r20 = calcular_fpk_2026(std::span<const double>(vinte));
  ASSERT_TRUE(r20.disponivel);
  EXPECT_EQ(r20.psi, 1.04);
  EXPECT_EQ(r20.i, 10);
  EXPECT_EQ(r20.valores_somados.size(), 9u);
  EXPECT_DOUBLE_EQ(r20.fpk_expressao, 29.0);
  EXPECT_DOUBLE_EQ(r20.limite_psi, 31.2);
  EXPECT_DOUBLE_EQ(r20.fpk_adotado, 31.2);

  // Missing and non-finite strengths do not count as pieces.
  const std::vector<Opt> com_falhas = {40.0, {}, 36.0, NAN, 38.0, 41.0, 37.0, INFINITY, 42.0};
  // Of the nine entries, the empty one, the NaN and the infinity are dropped. The six left are the
  // same strengths as in the first case, hence the same 35.
  const auto rf = calcular_fpk_2026(std::span<const Opt>(com_falhas));
  EXPECT_TRUE(rf.disponivel);
  EXPECT_EQ(rf.n, 6);
  EXPECT_DOUBLE_EQ(rf.fpk_adotado, 35.0);

  // Seventeen pieces are more than the minimum but have no coefficient, so the estimate is
  // refused. The count and the sorted values are still filled in for display.
  std::vector<double> dezessete(17, 40.0);
  const auto r17 = calcular_fpk_2026(std::span<const double>(dezessete));
  EXPECT_FALSE(r17.disponivel);
  EXPECT_EQ(r17.n, 17);
  EXPECT_EQ(r17.valores_ordenados.size(), 17u);
  EXPECT_EQ(r17.motivo,
            "A ABNT NBR 9781-2:2026 não informa o coeficiente Psi para uma amostra com exatamente "
            "17 peças. O Korva não interpola o coeficiente.");

  // There are six entries but five strengths, and the minimum applies to the strengths.
  const std::vector<Opt> cinco = {40.0, 41.0, {}, 42.0, 43.0, 44.0};
  const auto r5 = calcular_fpk_2026(std::span<const Opt>(cinco));
  EXPECT_FALSE(r5.disponivel);
  EXPECT_EQ(r5.n, 5);
  EXPECT_EQ(r5.motivo, "São necessárias pelo menos 6 peças para calcular o fpk,est.");
  EXPECT_FALSE(calcular_fpk_2026(std::span<const double>()).disponivel);
}

// A piece that passes every check: 200 x 100 x 80 mm, commercial vehicles.
EntradaPaver peca_valida() {
  // The profile, the 80 mm thickness and the 85 mm plate come from the defaults, so changing those
  // defaults changes this piece too. The readings average 200.5, 100.1 and 80.0 mm, within 3 mm of
  // the nominal sizes. The reference mass is left blank, being optional.
  EntradaPaver e = entrada_paver_padrao();
  e.modelo = QStringLiteral("Holanda");
  e.comprimento_nominal = QStringLiteral("200");
  e.largura_nominal = QStringLiteral("100");
  e.massa_medida = QStringLiteral("3800");
  e.comprimento = {"200", "200,5", "201"};
  e.largura = {"100", "100", "100,3"};
  e.espessura = {"80", "80,2", "79,8"};
  return e;
}

TEST(Pavers, PadroesDaSecao) {
  const EntradaPaver e = entrada_paver_padrao();
  EXPECT_EQ(e.perfil_classe, COMERCIAIS);
  EXPECT_EQ(e.espessura_nominal, "80");
  EXPECT_EQ(e.diametro_placa, "85,0");
  // Modelo, mass and readings start blank, so a fresh section is not yet ready to be collected.
  EXPECT_TRUE(e.modelo.isEmpty() && e.massa_medida.isEmpty() && e.comprimento[0].isEmpty());
  EXPECT_FALSE(e.instalacao_antecipada);
}

// The line is built from segments, and a segment whose value cannot be worked out is left out
// instead of showing a placeholder. The age affects just the minimum and its label. Yellow marks
// the entries that are incomplete or go to bending in this table, green the ones that are ready.
TEST(Pavers, LinhaDeResumo) {
  struct Caso {
    const char* nome;
    std::function<void(EntradaPaver&)> ajuste;
    std::optional<int> idade;
    QString linha;
    const char* cor;
  } casos[] = {
      {"seção limpa",
       [](EntradaPaver& e) { e = entrada_paver_padrao(); },
       {},
       "Classe PI-CS-TV-80  ·  fator p 1,00  ·  área 5674,50 mm²  ·  mínimo 35,0 MPa · aos 28 dias",
       COR_AMARELO},
      {"peça válida", [](EntradaPaver&) {}, 40,
       "Classe PI-CS-TV-80  ·  fator p 1,00  ·  IF 2,50 · compressão  ·  área 5674,50 mm²  ·  "
       "mínimo 35,0 MPa · aos 28 dias",
       COR_VERDE},
      {"instalação antecipada aos 27 dias", [](EntradaPaver& e) { e.instalacao_antecipada = true; },
       27,
       "Classe PI-CS-TV-80  ·  fator p 1,00  ·  IF 2,50 · compressão  ·  área 5674,50 mm²  ·  "
       "mínimo 28,0 MPa · instalação antecipada",
       COR_VERDE},
      {"instalação antecipada aos 28 dias", [](EntradaPaver& e) { e.instalacao_antecipada = true; },
       28,
       "Classe PI-CS-TV-80  ·  fator p 1,00  ·  IF 2,50 · compressão  ·  área 5674,50 mm²  ·  "
       "mínimo 35,0 MPa · aos 28 dias",
       COR_VERDE},
      {"sem comprimento nominal o índice usa a média medida",
       [](EntradaPaver& e) {
         e.perfil_classe = PEDESTRES;
         e.espessura_nominal = "40";
         // A nominal length of zero counts as missing, so the index falls back on the mean of the
         // readings: 250 / 40 = 6.25. The blank diameter below falls back on the standard plate,
         // which is why the area is still shown.
         e.comprimento_nominal = "0";
         e.comprimento = {"250", "250", "250"};
         e.diametro_placa = "";
       },
       {},
       "Classe PI-CS-TP-40  ·  fator p 0,90  ·  IF 6,25 · flexão  ·  área 5674,50 mm²  ·  mínimo "
       "35,0 MPa · aos 28 dias",
       COR_AMARELO},
      {"diâmetro negativo some da linha; espessura sem classe",
       [](EntradaPaver& e) {
         // A negative diameter removes the area segment. The pedestrian profile does not admit 80
         // mm, so class and minimum go too, while the factor stays because it depends on the
         // thickness alone.
         e.diametro_placa = "-85";
         e.perfil_classe = PEDESTRES;
       },
       {},
       "fator p 1,00  ·  IF 2,50 · compressão",
       COR_AMARELO},
      {"outra placa",
       [](EntradaPaver& e) {
         // The summary shows the area of any positive plate, here π × 100² / 4 = 7853.98 mm². The
         // narrow range around 85 mm is enforced on collection, not here.
         e.diametro_placa = "100";
         e.perfil_classe = ABRASAO;
       },
       {},
       "Classe PI-CS-TV-A-80  ·  fator p 1,00  ·  IF 2,50 · compressão  ·  área 7853,98 mm²  ·  "
       "mínimo 50,0 MPa · aos 28 dias",
       COR_VERDE},
      {"nada a mostrar",
       [](EntradaPaver& e) {
         e = EntradaPaver{};
         // A blank diameter would bring in the standard plate's area and the line would not be
         // empty. The negative value is needed to reach the fallback text.
         e.diametro_placa = "-1";
       },
       {},
       "Preencha a classificação e as dimensões da peça.",
       COR_AMARELO},
  };
  for (const auto& c : casos) {
    EntradaPaver e = peca_valida();
    c.ajuste(e);
    const ResumoPaver r = resumir_paver(e, c.idade);
    EXPECT_EQ(r.linha, (TextoCor{c.linha, c.cor})) << c.nome;
  }

  const ResumoPaver r = resumir_paver(peca_valida(), {});
  // The means are shown with a decimal point, whereas the specified strength below uses a comma.
  EXPECT_EQ(r.medias, (std::array<QString, 3>{"200.5 mm", "100.1 mm", "80.0 mm"}));
  EXPECT_EQ(r.minimo_mpa, 35.0);
  EXPECT_EQ(r.resistencia_especificada, "35,0");
  EntradaPaver abrasao = peca_valida();
  abrasao.perfil_classe = ABRASAO;
  // The specified strength follows the chosen profile, since it is filled from the applicable
  // minimum.
  EXPECT_EQ(resumir_paver(abrasao, {}).resistencia_especificada, "50,0");

  const ResumoPaver vazio = resumir_paver(EntradaPaver{}, {});
  EXPECT_EQ(vazio.medias, (std::array<QString, 3>{"-", "-", "-"}));
  EXPECT_FALSE(vazio.minimo_mpa);
  EXPECT_TRUE(vazio.resistencia_especificada.isEmpty());
}

// A valid entry gives a record and no messages. Texts become numbers, and the class names, factor,
// plate area and minimum strengths are derived here and stored with the record, so later steps
// need not look them up again.
TEST(Pavers, ColetaMontaORegistro) {
  const ColetaPaver c = coletar_dados_paver(peca_valida(), 40);
  ASSERT_TRUE(c.paver) << s(c.mensagens.join('|'));
  EXPECT_TRUE(c.mensagens.isEmpty());
  const DadosPaver& p = *c.paver;
  EXPECT_EQ(p.modelo, "Holanda");
  EXPECT_EQ(p.perfil_classe, COMERCIAIS);
  EXPECT_EQ(p.codigo_classe, "PI-CS-TV-80");
  EXPECT_EQ(p.tipo_pavimento, "Pavimento intertravado");
  EXPECT_EQ(p.tipo_componente, "Peça de concreto simples");
  EXPECT_EQ(p.tipo_solicitacao, "Tráfego de veículos comerciais de linha");
  EXPECT_EQ(p.comprimento_nominal_mm, 200.0);
  EXPECT_EQ(p.largura_nominal_mm, 100.0);
  EXPECT_EQ(p.espessura_nominal_mm, 80.0);
  EXPECT_EQ(p.indice_forma, 2.5);
  EXPECT_EQ(p.massa_medida_g, 3800.0);
  // With no reference mass there is nothing to deviate from, so both fields stay empty without
  // blocking the record.
  EXPECT_FALSE(p.massa_referencia_g);
  EXPECT_FALSE(p.desvio_massa_percentual);
  EXPECT_EQ(p.comprimento_mm, (std::array<Opt, 3>{200.0, 200.5, 201.0}));
  EXPECT_EQ(p.espessura_mm, (std::array<Opt, 3>{80.0, 80.2, 79.8}));
  EXPECT_EQ(p.comprimento_medio_mm, 200.5);
  // Readings such as 100.3 have no exact binary form, so this mean and the next one need a
  // tolerance; the mean length, 200.5, is exact.
  EXPECT_NEAR(*p.largura_media_mm, 100.1, 1e-12);
  EXPECT_NEAR(*p.espessura_media_mm, 80.0, 1e-12);
  EXPECT_EQ(p.fator_p, 1.0);
  EXPECT_EQ(p.diametro_placa_mm, 85.0);
  EXPECT_EQ(p.area_carregamento_mm2, area_placa_mm2(85.0).valor);
  EXPECT_EQ(p.resistencia_minima_28_dias_mpa, 35.0);
  EXPECT_EQ(p.resistencia_minima_aplicavel_mpa, 35.0);
  EXPECT_FALSE(p.instalacao_antecipada);
  EXPECT_EQ(p.dimensoes_conformes, true);
  EXPECT_TRUE(p.observacao_dimensional.isEmpty());
  EXPECT_EQ(p.referencia_norma, "ABNT NBR 9781-1:2026 / ABNT NBR 9781-2:2026");
  EXPECT_TRUE(p.dados_avancados_completos);
  // The base stress depends on the load, which is not part of the form, so a freshly collected
  // record has none.
  EXPECT_FALSE(p.tensao_base_mpa);

  EntradaPaver sem_modelo = peca_valida();
  // A name made only of spaces counts as blank and is replaced by the type's name.
  sem_modelo.modelo = "   ";
  EXPECT_EQ(coletar_dados_paver(sem_modelo, 40).paver->modelo, "Piso intertravado");
}

// Refusal works in two stages. Class, masses, plate and readings are checked together and reported
// at once. When these pass, the nominal sizes, the shape index, the widths and the early
// installation are checked, and the first failure alone is reported.
TEST(Pavers, ColetaRecusaComAsMensagensNaOrdem) {
  using C = CampoPaver;
  const std::vector<CampoPaver> comprimentos{C::Comprimento1, C::Comprimento2, C::Comprimento3};
  const std::vector<CampoPaver> larguras{C::Largura1, C::Largura2, C::Largura3};
  const std::vector<CampoPaver> espessuras{C::Espessura1, C::Espessura2, C::Espessura3};
  // The first list is taken by value so it can be extended and returned without altering the
  // shared lists above.
  const auto juntos = [](std::vector<CampoPaver> a, const std::vector<CampoPaver>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Caso {
    const char* nome;
    std::function<void(EntradaPaver&)> ajuste;
    std::optional<int> idade;
    QStringList mensagens;
    std::vector<CampoPaver> campos;  // what the form marks
  } casos[] = {
      {"tudo o que falta de uma vez",
       [](EntradaPaver& e) {
         e.perfil_classe = PEDESTRES;  // does not admit 80
         e.massa_medida = "";
         e.massa_referencia = "abc";
         e.diametro_placa = "84,4";
         // One missing reading marks all three length fields, because the mean needs the full set.
         // The zero width on the next line counts as missing in the same way.
         e.comprimento[1] = "";
         e.largura[2] = "0";
         e.comprimento_nominal = "";  // reported only once the fields above are fixed
       },
       40,
       {"Selecione uma classificação e uma espessura compatíveis.",
        "Informe a massa medida da peça em gramas.",
        "A massa de referência deve ser maior que zero.",
        "O diâmetro da placa deve estar entre 84,5 e 85,5 mm.",
        "Informe as três medições de comprimento.", "Informe as três medições de largura."},
       juntos({C::Classificacao, C::EspessuraNominal, C::MassaMedida, C::MassaReferencia,
               C::DiametroPlaca},
              juntos(comprimentos, larguras))},
      {"espessura sem fator p",
       [](EntradaPaver& e) { e.espessura_nominal = "80,4"; },
       40,
       {"Selecione uma classificação e uma espessura compatíveis."},
       {C::Classificacao, C::EspessuraNominal}},
      {"massa negativa, referência zero, leitura negativa",
       [](EntradaPaver& e) {
         e.massa_medida = "-1";
         // The reference mass may be left blank, but once something is typed it must be a positive
         // number: both "0" and "abc" are refused.
         e.massa_referencia = "0";
         e.espessura[0] = "-80";
       },
       40,
       {"Informe a massa medida da peça em gramas.",
        "A massa de referência deve ser maior que zero.", "Informe as três medições de espessura."},
       juntos({C::MassaMedida, C::MassaReferencia}, espessuras)},
      {"placa acima do limite",
       [](EntradaPaver& e) { e.diametro_placa = "85,6"; },
       40,
       {"O diâmetro da placa deve estar entre 84,5 e 85,5 mm."},
       {C::DiametroPlaca}},
      {"placa vazia",
       [](EntradaPaver& e) { e.diametro_placa = ""; },
       40,
       {"O diâmetro da placa deve estar entre 84,5 e 85,5 mm."},
       {C::DiametroPlaca}},
      {"comprimento nominal antes da largura",
       [](EntradaPaver& e) {
         e.comprimento_nominal = "";
         // Both nominal sizes are blank, yet just the length is reported: the second stage stops
         // at its first failure.
         e.largura_nominal = "";
       },
       40,
       {"Informe o comprimento nominal em milímetros."},
       {C::ComprimentoNominal}},
      {"largura nominal zero",
       [](EntradaPaver& e) { e.largura_nominal = "0"; },
       40,
       {"Informe a largura nominal em milímetros."},
       {C::LarguraNominal}},
      {"placa de concreto vai à flexão",
       [](EntradaPaver& e) {
         e.perfil_classe = PEDESTRES;
         e.espessura_nominal = "40";
         // 250 / 40 = 6.25 is above 4.2, so the piece is a slab and the compression test does not
         // apply. Both fields that make up the index are marked.
         e.comprimento_nominal = "250";
         e.largura_nominal = "90";  // also too narrow: the shape index is reported first
         e.espessura = {"40", "40", "40"};
       },
       40,
       {"O índice de forma é superior a 4,2. Este componente é uma placa e deve ser ensaiado à "
        "flexão."},
       {C::ComprimentoNominal, C::EspessuraNominal}},
      {"largura nominal estreita",
       [](EntradaPaver& e) { e.largura_nominal = "95"; },
       40,
       {"A largura nominal é inferior a 97 mm e não atende ao dispositivo de compressão."},
       {C::LarguraNominal}},
      {"largura média estreita",
       [](EntradaPaver& e) {
         // The nominal width stays at 100, so this is the measured mean failing the 97 mm limit. A
         // mean that is merely out of tolerance would be noted and accepted; one too narrow for
         // the device is refused.
         e.largura = {"95", "95", "95"};
       },
       40,
       {"A largura média medida é inferior a 97 mm e não atende ao dispositivo de compressão."},
       larguras},
      {"instalação antecipada aos 28 dias",
       [](EntradaPaver& e) { e.instalacao_antecipada = true; },
       28,
       {"O critério de instalação antecipada só pode ser usado em amostras com menos de 28 dias."},
       {C::InstalacaoAntecipada}},
      {"instalação antecipada sem idade",
       [](EntradaPaver& e) { e.instalacao_antecipada = true; },
       {},
       {"O critério de instalação antecipada só pode ser usado em amostras com menos de 28 dias."},
       {C::InstalacaoAntecipada}},
  };
  for (const auto& c : casos) {
    EntradaPaver e = peca_valida();
    c.ajuste(e);
    const ColetaPaver r = coletar_dados_paver(e, c.idade);
    // A refusal returns no record at all, so callers must test for one before using it.
    EXPECT_FALSE(r.paver) << c.nome;
    EXPECT_EQ(r.mensagens, c.mensagens) << c.nome;
    // The lists are compared in order, so the fields must be marked in the sequence in which the
    // checks run.
    EXPECT_EQ(r.campos, c.campos) << c.nome;
  }
  EXPECT_TRUE(coletar_dados_paver(peca_valida(), 40).campos.empty());
}

// Dimensions outside the standard do not block the record. They are stored as a failed conformity
// flag with a note, in contrast to the faults that make the test itself impossible.
TEST(Pavers, ColetaAceitaComObservacoes) {
  struct Caso {
    const char* nome;
    std::function<void(EntradaPaver&)> ajuste;
    std::optional<int> idade;
    std::function<void(const DadosPaver&)> confere;
  } casos[] = {
      {"placa nos dois limites", [](EntradaPaver& e) { e.diametro_placa = "84,5"; }, 40,
       [](const DadosPaver& p) { EXPECT_EQ(p.diametro_placa_mm, 84.5); }},
      {"placa no limite de cima", [](EntradaPaver& e) { e.diametro_placa = "85.5"; }, 40,
       [](const DadosPaver& p) {
         EXPECT_EQ(p.diametro_placa_mm, 85.5);
         // The stored area follows the plate actually entered, not the standard 85 mm one.
         EXPECT_EQ(p.area_carregamento_mm2, area_placa_mm2(85.5).valor);
       }},
      {"massa de referência", [](EntradaPaver& e) { e.massa_referencia = "3700"; }, 40,
       [](const DadosPaver& p) {
         EXPECT_EQ(p.massa_referencia_g, 3700.0);
         EXPECT_EQ(formatar_ponto(*p.desvio_massa_percentual, 4), "2.7027");
       }},
      {"comprimento médio fora da tolerância",
       [](EntradaPaver& e) {
         // The mean of 204 is 4 mm over the nominal 200, one more than the tolerance allows.
         e.comprimento = {"204", "204", "204"};
       },
       40,
       [](const DadosPaver& p) {
         EXPECT_EQ(p.dimensoes_conformes, false);
         EXPECT_EQ(p.observacao_dimensional, "comprimento médio fora da tolerância de ± 3 mm");
       }},
      {"peça longa",
       [](EntradaPaver& e) {
         // 260 / 80 = 3.25 stays below the slab limit, so the excess length is just noted. The
         // mean of 259 is within 3 mm, which keeps it the single note.
         e.comprimento_nominal = "260";
         e.comprimento = {"258", "259", "260"};
       },
       40,
       [](const DadosPaver& p) {
         EXPECT_EQ(p.dimensoes_conformes, false);
         EXPECT_EQ(p.observacao_dimensional, "comprimento nominal superior a 250 mm");
       }},
      {"duas observações",
       [](EntradaPaver& e) {
         // The length readings still average 200.5, so the new nominal of 260 puts the mean out of
         // tolerance as well. With the thickness of 84 against 80 that makes three notes, joined
         // by semicolons in the order of the checks.
         e.comprimento_nominal = "260";
         e.espessura = {"84", "84", "84"};
       },
       40,
       [](const DadosPaver& p) {
         EXPECT_EQ(p.observacao_dimensional,
                   "comprimento nominal superior a 250 mm; comprimento médio fora da tolerância "
                   "de ± 3 mm; espessura médio fora da tolerância de ± 3 mm");
       }},
      {"instalação antecipada aos 27 dias", [](EntradaPaver& e) { e.instalacao_antecipada = true; },
       27,
       [](const DadosPaver& p) {
         EXPECT_TRUE(p.instalacao_antecipada);
         EXPECT_EQ(p.resistencia_minima_28_dias_mpa, 35.0);
         // Both minimums are kept: the 28-day value of 35 and the one in force at this age, 0.8 ×
         // 35 = 28.
         EXPECT_EQ(p.resistencia_minima_aplicavel_mpa, 28.0);
       }},
      {"pedestres 40 mm",
       [](EntradaPaver& e) {
         e.perfil_classe = PEDESTRES;
         e.espessura_nominal = "40";
         // 160 / 40 = 4.0 keeps this thin piece under the 4.2 limit; with the usual 200 mm it
         // would reach 5.0 and be refused as a slab.
         e.comprimento_nominal = "160";
         e.comprimento = {"160", "160", "160"};
         e.espessura = {"40", "40", "40"};
       },
       40,
       [](const DadosPaver& p) {
         EXPECT_EQ(p.codigo_classe, "PI-CS-TP-40");
         EXPECT_EQ(p.fator_p, 0.90);
         EXPECT_EQ(p.indice_forma, 4.0);
       }},
  };
  for (const auto& c : casos) {
    EntradaPaver e = peca_valida();
    c.ajuste(e);
    const ColetaPaver r = coletar_dados_paver(e, c.idade);
    // The messages are printed on failure because they explain why a piece expected to pass was
    // refused; the assertion also guards the dereference below.
    ASSERT_TRUE(r.paver) << c.nome << ": " << s(r.mensagens.join('|'));
    SCOPED_TRACE(c.nome);
    c.confere(*r.paver);
  }
}

// The record drives the run: the shown stress is the corrected one over the record's plate, and
// the specified strength becomes the applicable minimum.
TEST(Pavers, RegistroNoEnsaio) {
  EntradaPaver e = peca_valida();
  e.perfil_classe = ABRASAO;
  e.espessura_nominal = "100";
  e.diametro_placa = "85,2";
  // The readings are changed along with the nominal thickness so the piece stays within tolerance.
  e.espessura = {"100", "100", "100"};
  const auto p = coletar_dados_paver(e, 28).paver;
  ASSERT_TRUE(p);
  DadosEnsaio dados;
  dados.modo_ensaio = "avancado";
  // Applying the record copies the factor, the plate and the applicable minimum into the fields of
  // the run. Without them the stress would be worked out with the standard plate and no factor.
  aplicar_paver(dados, *p);
  ASSERT_TRUE(dados.paver);
  EXPECT_EQ(dados.paver->codigo_classe, "PI-CS-TV-A-100");
  EXPECT_EQ(dados.paver_fator_p, 1.05);
  EXPECT_EQ(dados.paver_diametro_placa_mm, 85.2);
  // The abrasion profile asks for 50 MPa, and at 28 days with no early installation the full value
  // applies.
  EXPECT_EQ(dados.resistencia_especificada, 50.0);
  EXPECT_EQ(calcular_mpa(30.0, "Piso intertravado", dados),
            *resistencia_corrigida_mpa(30.0, 100.0, 85.2).valor);
}

// Goes from form to record, back to form and to a record again. The form text itself may change on
// the way, since "200" comes back as "200,0", so the two records are compared and not the two
// entries.
TEST(Pavers, SecaoPreenchidaDeUmRegistro) {
  EntradaPaver e = peca_valida();
  e.massa_referencia = "3700,5";
  e.instalacao_antecipada = true;
  const auto p = coletar_dados_paver(e, 10).paver;
  ASSERT_TRUE(p);
  const EntradaPaver volta = entrada_paver_de_registro(*p);
  EXPECT_EQ(volta.perfil_classe, COMERCIAIS);
  // The thickness comes back as a whole number, matching the choices offered for a profile, while
  // the measurements carry one decimal and a comma.
  EXPECT_EQ(volta.espessura_nominal, "80");
  EXPECT_EQ(volta.modelo, "Holanda");
  EXPECT_EQ(volta.comprimento_nominal, "200,0");
  EXPECT_EQ(volta.massa_medida, "3800,0");
  EXPECT_EQ(volta.massa_referencia, "3700,5");
  EXPECT_EQ(volta.diametro_placa, "85,0");
  EXPECT_EQ(volta.comprimento, (std::array<QString, 3>{"200,0", "200,5", "201,0"}));
  EXPECT_EQ(volta.espessura, (std::array<QString, 3>{"80,0", "80,2", "79,8"}));
  EXPECT_TRUE(volta.instalacao_antecipada);
  // Collected again, the section gives the same record.
  const auto de_novo = coletar_dados_paver(volta, 10).paver;
  ASSERT_TRUE(de_novo);
  EXPECT_EQ(paver_para_json(*de_novo), paver_para_json(*p));

  // An empty record gives blank fields rather than the form's defaults: the diameter does not
  // become "85,0". The profile is the exception and falls back to commercial vehicles.
  DadosPaver sem_nada;
  const EntradaPaver vazia = entrada_paver_de_registro(sem_nada);
  EXPECT_EQ(vazia.perfil_classe, COMERCIAIS);
  EXPECT_TRUE(vazia.espessura_nominal.isEmpty());
  EXPECT_TRUE(vazia.massa_referencia.isEmpty());
  EXPECT_TRUE(vazia.diametro_placa.isEmpty());
}

TEST(Pavers, RegistroComoMapeamento) {
  auto p = coletar_dados_paver(peca_valida(), 40).paver;
  ASSERT_TRUE(p);
  Json j = paver_para_json(*p);
  std::vector<std::string> chaves;
  // The keys are compared in the order they were written, so reordering or renaming one breaks
  // this test. The three readings of each dimension are stored under separate numbered keys, not
  // as a list.
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  const std::vector<std::string> esperadas = {"modelo",
                                              "perfil_classe",
                                              "codigo_classe",
                                              "tipo_pavimento",
                                              "tipo_componente",
                                              "tipo_solicitacao",
                                              "comprimento_nominal_mm",
                                              "largura_nominal_mm",
                                              "espessura_nominal_mm",
                                              "indice_forma",
                                              "massa_medida_g",
                                              "massa_referencia_g",
                                              "desvio_massa_percentual",
                                              "comprimento_1_mm",
                                              "comprimento_2_mm",
                                              "comprimento_3_mm",
                                              "largura_1_mm",
                                              "largura_2_mm",
                                              "largura_3_mm",
                                              "espessura_1_mm",
                                              "espessura_2_mm",
                                              "espessura_3_mm",
                                              "comprimento_medio_mm",
                                              "largura_media_mm",
                                              "espessura_media_mm",
                                              "fator_p",
                                              "diametro_placa_mm",
                                              "area_carregamento_mm2",
                                              "resistencia_minima_28_dias_mpa",
                                              "resistencia_minima_aplicavel_mpa",
                                              "instalacao_antecipada",
                                              "dimensoes_conformes",
                                              "observacao_dimensional",
                                              "referencia_norma",
                                              "dados_avancados_completos"};
  EXPECT_EQ(chaves, esperadas);
  // A missing value keeps its key and is written as null.
  EXPECT_TRUE(j["massa_referencia_g"].is_null());
  EXPECT_EQ(j["perfil_classe"], "Intertravado · veículos comerciais");
  EXPECT_EQ(j["comprimento_2_mm"], 200.5);

  // The base stress is absent from the key list above because its key is written once there is a
  // value, unlike the other fields.
  p->tensao_base_mpa = 51.85;
  j = paver_para_json(*p);
  EXPECT_EQ(j["tensao_base_mpa"], 51.85);
  // Comparing JSON with JSON covers all the written fields at once, including the nulls, which
  // must come back as empty values.
  EXPECT_EQ(paver_para_json(paver_de_json(j)), j);

  // As read back from storage: numbers as text, yes/no as 1/0, missing and odd values.
  const Json linha = {{"codigo_classe", "PI-CS-TV-80"}, {"espessura_nominal_mm", "80,0"},
                      {"largura_medio_mm", 100.2},      {"espessura_3_mm", nullptr},
                      {"instalacao_antecipada", 1},     {"dimensoes_conformes", nullptr},
                      {"dados_avancados_completos", 0}, {"fator_p", "x"}};
  // Reading is tolerant: "80,0" becomes a number, 1 and 0 become yes and no, and the factor "x"
  // becomes an empty value instead of an error. The mean width is also accepted under the key
  // "largura_medio_mm", although it is written as "largura_media_mm".
  const DadosPaver lido = paver_de_json(linha);
  EXPECT_EQ(lido.codigo_classe, "PI-CS-TV-80");
  EXPECT_EQ(lido.espessura_nominal_mm, 80.0);
  EXPECT_EQ(lido.largura_media_mm, 100.2);
  EXPECT_FALSE(lido.espessura_mm[2]);
  EXPECT_TRUE(lido.instalacao_antecipada);
  // A null conformity stays unknown. Reading it as false would report a piece as failed that was
  // never judged.
  EXPECT_EQ(lido.dimensoes_conformes, std::nullopt);
  EXPECT_FALSE(lido.dados_avancados_completos);
  EXPECT_FALSE(lido.fator_p);
  // JSON that is not an object gives an empty record instead of an exception.
  EXPECT_TRUE(paver_de_json(Json::array()).codigo_classe.isEmpty());
}

}  // namespace
}  // namespace korva::pavers
