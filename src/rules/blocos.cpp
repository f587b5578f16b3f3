/*
 * Holds the rules of the block test and turns the typed fields into a record that can be stored.
 * `coletar_dados_bloco` works in stages, measurements, then class and preparation, then
 * completeness, and returns a record only when no stage reports an error. `resumo_bloco` derives
 * its line from the same means and the same automatic class while the fields are being filled.
 * Missing or unreadable numbers travel as empty optionals, which each rule treats in its own way.
 * The JSON keys tie storage, completeness check and error messages together, so a renamed key must
 * change in all of them.
 */
#include "rules/blocos.h"

#include <algorithm>
#include <cmath>

#include "base/formato.h"
#include "base/listas.h"
#include "base/numeros.h"
#include "base/paleta.h"
#include "rules/estimativa_caracteristica.h"

namespace korva::blocos {

namespace {

// Means of three typed readings carry binary noise (18.2, 18.9 and 22.9 average to
// 19.999999999999996); a mean that is a band limit to within this counts as on the limit.
constexpr double TOLERANCIA_FAIXA = 1e-9;

// Shared by the loading rate and the moisture ranges. A strength of exactly 8.0 belongs to the
// upper range in both.
constexpr double RESISTENCIA_FAIXA_ALTA_MPA = 8.0;

// Zero and negative values become nothing, so callers treat them like an empty field.
std::optional<double> positivo(std::optional<double> v) {
  v = ler_numero(v);
  if (v && *v > 0.0) return v;
  return std::nullopt;
}

// Whole millimetres, halves to the even neighbour (the rounding mode is left at its default).
long arredondar_mm(double v) { return std::lrint(v); }

// Only an exact sample size finds a coefficient. There is no nearest row or interpolation, and
// `calcular_fbk_est` turns a miss into a reason for the operator.
std::optional<double> psi_para(int n) {
  for (const auto& p : PSI_AMOSTRA)
    if (p.n == n) return p.psi;
  return std::nullopt;
}

// An empty value is written as null rather than left out, so the key stays present. The
// completeness check counts null as missing.
Json numero_json(std::optional<double> v) { return v ? Json(*v) : Json(nullptr); }
Json texto_json(const QString& s) { return s.toStdString(); }

// A number stored where text is expected is converted to its JSON spelling, and any other kind of
// value gives an empty string.
QString texto_de_json(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_number()) return QString::fromStdString(v.dump());
  return {};
}

// Accepts a boolean or a number other than 0. Text such as "true" counts as no.
bool sim_de_json(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0.0;
  return false;
}

// These names must match the keys written by `bloco_para_json`. `ausencia` maps them to messages
// and form fields, so a key added here without an entry there yields a general message that marks
// no field.
const char* const CHAVES_OBRIGATORIAS[] = {
    "classe_uso",         "comprimento_nominal_mm",
    "largura_nominal_mm", "altura_nominal_mm",
    "regularizacao",      "preparo",
    "comprimento_1_mm",   "comprimento_2_mm",
    "comprimento_3_mm",   "largura_1_mm",
    "largura_2_mm",       "largura_3_mm",
    "altura_1_mm",        "altura_2_mm",
    "altura_3_mm",        "area_bruta_mm2",
};
// Kept apart from the other required keys because oven preparation waives them.
const char* const CHAVES_UMIDADE[] = {"umidade_1_pct", "umidade_2_pct", "umidade_3_pct"};

}  // namespace

// Blanks around the type are ignored, but case is not. An unknown type gives nothing, and the
// nominal sizes then depend on what was typed.
std::optional<DimensoesNominais> predefinicao(const QString& tipo_amostra) {
  const std::string t = tipo_amostra.trimmed().toStdString();
  for (const auto& p : PREDEFINICOES)
    if (p.tipo == t) return p;
  return std::nullopt;
}

// Unusable readings are skipped and the sum is divided by the number actually used. Readings 390,
// 0 and 391 average 390.5, but give nothing when three are required.
std::optional<double> media_medicoes(const std::vector<std::optional<double>>& valores,
                                     bool exigir_tres) {
  double soma = 0.0;
  int n = 0;
  for (const auto& v : valores) {
    if (const auto p = positivo(v)) {
      soma += *p;
      ++n;
    }
  }
  if (n == 0 || (exigir_tres && n != 3)) return std::nullopt;
  return soma / n;
}

std::optional<double> media_medicoes(const QStringList& valores, bool exigir_tres) {
  std::vector<std::optional<double>> numeros;
  for (const auto& v : valores) numeros.push_back(ler_numero(v));
  return media_medicoes(numeros, exigir_tres);
}

// Both sides must be positive, otherwise there is no area. A block of 390 mm by 190 mm gives 74100
// mm².
std::optional<double> area_bruta_mm2(std::optional<double> comprimento_mm,
                                     std::optional<double> largura_mm) {
  const auto c = positivo(comprimento_mm);
  const auto l = positivo(largura_mm);
  if (!c || !l) return std::nullopt;
  return *c * *l;
}

std::optional<double> area_bruta_dm2(std::optional<double> comprimento_mm,
                                     std::optional<double> largura_mm) {
  const auto a = area_bruta_mm2(comprimento_mm, largura_mm);
  if (!a) return std::nullopt;
  // One decimetre is 100 mm, so 1 dm² is 10000 mm², and 74100 mm² become 7.41 dm².
  return *a / 10000.0;
}

// The limit value takes the upper range: 8.0 MPa gets the values starting at 0.12, and 7.9 MPa
// those starting at 0.04. A strength that is absent, zero or negative has no range.
std::optional<FaixaTaxaBloco> faixa_taxa(std::optional<double> resistencia_especificada_mpa) {
  const auto r = positivo(resistencia_especificada_mpa);
  if (!r) return std::nullopt;
  if (*r >= RESISTENCIA_FAIXA_ALTA_MPA)
    return FaixaTaxaBloco{0.12, 0.18, 0.15,
                          QStringLiteral("ABNT NBR 6136-2:2026 · C.6 · fbk ≥ 8 MPa")};
  return FaixaTaxaBloco{0.04, 0.06, 0.05,
                        QStringLiteral("ABNT NBR 6136-2:2026 · C.6 · fbk < 8 MPa")};
}

std::optional<FaixaTaxaBloco> faixa_taxa(const QString& resistencia_especificada_mpa) {
  return faixa_taxa(ler_numero(resistencia_especificada_mpa));
}

namespace {

// A class check's message with the fields it is about.
struct FalhaClasse {
  QString mensagem;
  std::vector<CampoBloco> campos;
};

// An unknown class or a missing strength is returned alone, since the remaining checks need both.
// After that the failures add up: class B-4 with 6.5 MPa and a width of 90 mm fails at least on
// strength and on width.
std::vector<FalhaClasse> falhas_classe(const QString& classe,
                                       std::optional<double> resistencia_especificada_mpa,
                                       std::optional<double> largura_nominal_mm) {
  using C = CampoBloco;
  const QString c = classe.trimmed().toUpper();
  if (!CLASSES.contains(c)) return {{QStringLiteral("classe de uso não informada"), {C::Classe}}};
  const auto r = positivo(resistencia_especificada_mpa);
  if (!r)
    return {
        {QStringLiteral("resistência especificada não informada"), {C::ResistenciaEspecificada}}};

  std::vector<FalhaClasse> falhas;
  // Both fields are marked because the contradiction can be settled by changing either one.
  const auto contra_resistencia = [&](const char* mensagem) {
    falhas.push_back({QString::fromUtf8(mensagem), {C::Classe, C::ResistenciaEspecificada}});
  };
  // The B ranges include their lower limit and exclude the upper one, so 5.95 MPa still fits B-4
  // although the message speaks of 5.9, and 6.0 MPa already needs B-6.
  if (c == QLatin1String("A") && *r < 8.0)
    contra_resistencia("a classe A exige resistência especificada mínima de 8 MPa");
  else if (c == QLatin1String("B-4") && !(*r >= 4.0 && *r < 6.0))
    contra_resistencia("a classe B-4 corresponde à faixa de 4,0 MPa a 5,9 MPa");
  else if (c == QLatin1String("B-6") && !(*r >= 6.0 && *r < 8.0))
    contra_resistencia("a classe B-6 corresponde à faixa de 6,0 MPa a 7,9 MPa");
  else if (c == QLatin1String("C") && *r < 3.0)
    contra_resistencia("a classe C exige resistência especificada mínima de 3 MPa");

  // Without a width both width checks are skipped. The completeness check is what reports a
  // missing nominal width.
  if (const auto l = ler_numero(largura_nominal_mm)) {
    // Widths are compared in whole millimetres, so 139.6 counts as 140 and 140.5 also rounds to
    // the even 140.
    const long mm = arredondar_mm(*l);
    if (std::find(LARGURAS_NORMATIVAS_MM.begin(), LARGURAS_NORMATIVAS_MM.end(), mm) ==
        LARGURAS_NORMATIVAS_MM.end())
      falhas.push_back(
          {QStringLiteral("largura nominal fora das famílias normativas"), {C::LarguraNominal}});
    // This applies to each class except C and is separate from the check above, so a width outside
    // both lists produces two messages.
    if (c != QLatin1String("C") && mm != 140 && mm != 190)
      falhas.push_back(
          {QStringLiteral("as classes A e B admitem larguras nominais de 140 mm ou 190 mm"),
           {C::Classe, C::LarguraNominal}});
  }
  return falhas;
}

}  // namespace

// Public form of the check, for callers that need the messages but not the fields to mark.
QStringList validar_classe(const QString& classe,
                           std::optional<double> resistencia_especificada_mpa,
                           std::optional<double> largura_nominal_mm) {
  QStringList erros;
  for (const FalhaClasse& f :
       falhas_classe(classe, resistencia_especificada_mpa, largura_nominal_mm))
    erros << f.mensagem;
  return erros;
}

// Unreadable entries are left out, and `n` counts what remains, not the size of the input. A
// strength of 0 is kept as a value. When no estimate is possible, `motivo` gives the reason and
// the numeric results are not filled.
ResultadoFbkEst calcular_fbk_est(const std::vector<std::optional<double>>& resistencias) {
  ResultadoFbkEst r;
  for (const auto& v : resistencias)
    if (const auto x = ler_numero(v)) r.valores_ordenados.push_back(*x);
  std::sort(r.valores_ordenados.begin(), r.valores_ordenados.end());
  r.n = static_cast<int>(r.valores_ordenados.size());

  // Tested before the coefficient lookup so that a sample that is too small gets its own message,
  // distinct from a size that the table does not list.
  if (r.n < 6) {
    r.motivo = QStringLiteral("São necessários pelo menos 6 blocos para calcular o fbk,est.");
    return r;
  }
  const auto psi = psi_para(r.n);
  if (!psi) {
    r.motivo = QStringLiteral(
        "A ABNT NBR 6136-2:2026 não fornece Psi para esta quantidade de blocos. O Korva não "
        "interpola nem extrapola o coeficiente.");
    return r;
  }

  const auto& v = r.valores_ordenados;
  // The result is read without a test for emptiness, so the minimum size and the coefficient must
  // both have been checked above, and the values must already be sorted.
  const auto e = estimar_caracteristica(v, *psi);
  r.disponivel = true;
  r.psi = *psi;
  r.i = e->i;
  // The first i − 1 of the ascending strengths, the lowest ones: with i = 3, the two lowest. They
  // are stored so that the partial mean can be shown with its terms.
  r.valores_somados.assign(v.begin(), v.begin() + (r.i - 1));
  r.media_parcial = e->media_parcial;
  r.fbi = e->fi;
  r.fb1 = e->f1;
  r.fbk_expressao = e->expressao;
  r.limite_psi = e->limite_psi;
  r.fbk_adotado = e->adotado;
  r.formula_resumida_n6 = r.n == 6;
  return r;
}

// `valido` is assigned only where the case is decided. Without a strength or a mean, and above the
// range, it keeps its initial value and `situacao` alone explains the outcome.
AvaliacaoUmidade validar_umidade(std::optional<double> resistencia_resultado_mpa,
                                 const std::vector<std::optional<double>>& umidades,
                                 bool preparo_estufa) {
  AvaliacaoUmidade a;
  double soma = 0.0;
  int n = 0;
  for (const auto& u : umidades) {
    // The mean uses whatever was read, even a single value, and a moisture of 0 counts, unlike a
    // dimension of 0.
    if (const auto x = ler_numero(u)) {
      soma += *x;
      ++n;
    }
  }
  if (n > 0) a.media = soma / n;

  // Comes before the other tests, so an oven-dried block is valid even without a strength or
  // moisture readings. A mean that could be formed is still returned.
  if (preparo_estufa) {
    a.valido = true;
    a.facultativa = true;
    a.situacao = QStringLiteral("Comprovação de umidade facultativa devido ao preparo em estufa.");
    return a;
  }
  const auto resistencia = ler_numero(resistencia_resultado_mpa);
  if (!resistencia) {
    a.situacao = QStringLiteral("Resultado não informado.");
    return a;
  }
  if (!a.media) {
    a.situacao = QStringLiteral("Umidade não informada.");
    return a;
  }
  // The strength selects the range: 20 to 60 % from 8 MPa up, 10 to 40 % below. A mean of 15 % is
  // therefore too low at 9 MPa but in range at 6 MPa.
  const bool alta = *resistencia >= RESISTENCIA_FAIXA_ALTA_MPA;
  const double inferior = alta ? 20.0 : 10.0;
  const double superior = alta ? 60.0 : 40.0;
  if (*a.media < inferior - TOLERANCIA_FAIXA) {
    a.valido = false;
    a.situacao = QStringLiteral("Umidade abaixo da faixa: ensaio inválido; executar contraprova.");
  } else if (*a.media > superior + TOLERANCIA_FAIXA) {
    // No verdict is set here, because it depends on whether the specified strength is reached,
    // which this function is not told.
    a.situacao = QStringLiteral(
        "Umidade acima da faixa: validar somente se o fbk especificado for atendido.");
  } else {
    a.valido = true;
    a.situacao = QStringLiteral("Umidade dentro da faixa normativa.");
  }
  return a;
}

// A key counts as missing when it is absent, null or an empty string. A number 0 counts as
// present, and data that is not an object lacks every required key.
Completude dados_tecnicos_completos(const Json& dados) {
  auto ausente = [&](const char* chave) {
    if (!dados.is_object() || !dados.contains(chave)) return true;
    const Json& v = dados.at(chave);
    return v.is_null() || (v.is_string() && v.get<std::string>().empty());
  };
  Completude c;
  for (const char* chave : CHAVES_OBRIGATORIAS)
    if (ausente(chave)) c.ausentes << QString::fromLatin1(chave);
  // Moisture becomes optional with oven preparation, in line with `validar_umidade`.
  const bool estufa = dados.is_object() && dados.contains("preparo_estufa") &&
                      sim_de_json(dados.at("preparo_estufa"));
  if (!estufa)
    for (const char* chave : CHAVES_UMIDADE)
      if (ausente(chave)) c.ausentes << QString::fromLatin1(chave);
  c.completo = c.ausentes.isEmpty();
  return c;
}

// Goes through the JSON form so that one list of keys serves both stored data and a record in
// memory.
Completude dados_tecnicos_completos(const DadosBloco& dados) {
  return dados_tecnicos_completos(bloco_para_json(dados));
}

// Writes every field, the empty ones too. A new field must be added here and in `bloco_de_json`
// under the same key, or it is lost between saving and loading.
Json bloco_para_json(const DadosBloco& d) {
  Json j = Json::object();
  j["classe_uso"] = texto_json(d.classe_uso);
  j["amostra_tipo"] = texto_json(d.amostra_tipo);
  j["comprimento_nominal_mm"] = numero_json(d.comprimento_nominal_mm);
  j["largura_nominal_mm"] = numero_json(d.largura_nominal_mm);
  j["altura_nominal_mm"] = numero_json(d.altura_nominal_mm);
  j["comprimento_1_mm"] = numero_json(d.comprimento_1_mm);
  j["comprimento_2_mm"] = numero_json(d.comprimento_2_mm);
  j["comprimento_3_mm"] = numero_json(d.comprimento_3_mm);
  j["largura_1_mm"] = numero_json(d.largura_1_mm);
  j["largura_2_mm"] = numero_json(d.largura_2_mm);
  j["largura_3_mm"] = numero_json(d.largura_3_mm);
  j["altura_1_mm"] = numero_json(d.altura_1_mm);
  j["altura_2_mm"] = numero_json(d.altura_2_mm);
  j["altura_3_mm"] = numero_json(d.altura_3_mm);
  j["comprimento_medio_mm"] = numero_json(d.comprimento_medio_mm);
  j["largura_media_mm"] = numero_json(d.largura_media_mm);
  j["altura_media_mm"] = numero_json(d.altura_media_mm);
  j["area_bruta_mm2"] = numero_json(d.area_bruta_mm2);
  j["regularizacao"] = texto_json(d.regularizacao);
  j["preparo"] = texto_json(d.preparo);
  j["preparo_estufa"] = d.preparo_estufa;
  j["umidade_1_pct"] = numero_json(d.umidade_1_pct);
  j["umidade_2_pct"] = numero_json(d.umidade_2_pct);
  j["umidade_3_pct"] = numero_json(d.umidade_3_pct);
  j["umidade_media_pct"] = numero_json(d.umidade_media_pct);
  j["validacao_umidade"] = texto_json(d.validacao_umidade);
  j["inspecao_visual"] = texto_json(d.inspecao_visual);
  j["referencia_norma"] = texto_json(d.referencia_norma);
  j["dados_avancados_completos"] = d.dados_avancados_completos;
  return j;
}

// Tolerates incomplete data: anything but an object gives a default record, and a missing key
// leaves its field empty or false. Means, area and moisture verdict are taken as stored and not
// computed again.
DadosBloco bloco_de_json(const Json& j) {
  DadosBloco d;
  if (!j.is_object()) return d;
  auto num = [&](const char* chave) {
    return j.contains(chave) ? ler_numero(j.at(chave)) : std::nullopt;
  };
  auto txt = [&](const char* chave) {
    return j.contains(chave) ? texto_de_json(j.at(chave)) : QString();
  };
  auto sim = [&](const char* chave) { return j.contains(chave) && sim_de_json(j.at(chave)); };
  d.classe_uso = txt("classe_uso");
  d.amostra_tipo = txt("amostra_tipo");
  d.comprimento_nominal_mm = num("comprimento_nominal_mm");
  d.largura_nominal_mm = num("largura_nominal_mm");
  d.altura_nominal_mm = num("altura_nominal_mm");
  d.comprimento_1_mm = num("comprimento_1_mm");
  d.comprimento_2_mm = num("comprimento_2_mm");
  d.comprimento_3_mm = num("comprimento_3_mm");
  d.largura_1_mm = num("largura_1_mm");
  d.largura_2_mm = num("largura_2_mm");
  d.largura_3_mm = num("largura_3_mm");
  d.altura_1_mm = num("altura_1_mm");
  d.altura_2_mm = num("altura_2_mm");
  d.altura_3_mm = num("altura_3_mm");
  d.comprimento_medio_mm = num("comprimento_medio_mm");
  d.largura_media_mm = num("largura_media_mm");
  d.altura_media_mm = num("altura_media_mm");
  d.area_bruta_mm2 = num("area_bruta_mm2");
  d.regularizacao = txt("regularizacao");
  d.preparo = txt("preparo");
  d.preparo_estufa = sim("preparo_estufa");
  d.umidade_1_pct = num("umidade_1_pct");
  d.umidade_2_pct = num("umidade_2_pct");
  d.umidade_3_pct = num("umidade_3_pct");
  d.umidade_media_pct = num("umidade_media_pct");
  d.validacao_umidade = txt("validacao_umidade");
  d.inspecao_visual = txt("inspecao_visual");
  d.referencia_norma = txt("referencia_norma");
  d.dados_avancados_completos = sim("dados_avancados_completos");
  return d;
}

// The range used at entry came from the specified strength, and the result may fall in the other
// one. With 8 MPa specified, a mean of 15 % was below the range, but a result of 7.5 MPa moves the
// test to 10 to 40 % and the same mean fits.
DadosBloco reavaliar_umidade(const DadosBloco& dados,
                             std::optional<double> resistencia_resultado_mpa) {
  DadosBloco d = dados;
  const auto a =
      validar_umidade(resistencia_resultado_mpa,
                      {d.umidade_1_pct, d.umidade_2_pct, d.umidade_3_pct}, d.preparo_estufa);
  d.umidade_media_pct = a.media;
  d.validacao_umidade = a.situacao;
  // The flag can be withdrawn here but not gained: a record that was incomplete at entry stays so.
  d.dados_avancados_completos =
      dados.dados_avancados_completos && dados_tecnicos_completos(d).completo;
  return d;
}

}  // namespace korva::blocos

namespace korva {

namespace {

// The index runs through the whole collection step: 0 length, 1 width, 2 height, in the readings
// array, in `campo_leitura_bloco` and in the JSON keys built from these names.
const char* const NOMES_DIMENSOES[] = {"comprimento", "largura", "altura"};

// Keeps the three positions, so an unreadable text leaves a gap and the others still belong to
// their own reading.
std::vector<std::optional<double>> numeros(const std::array<QString, 3>& textos) {
  return {ler_numero(textos[0]), ler_numero(textos[1]), ler_numero(textos[2])};
}

bool tres_positivos(const std::vector<std::optional<double>>& v) {
  return std::all_of(v.begin(), v.end(), [](const auto& x) { return x && *x > 0.0; });
}

// The entered nominal dimension, or the type's when the field is empty, unreadable or 0.
std::optional<double> nominal(const QString& texto, std::optional<double> padrao) {
  // A typed 0 counts as not filled in. A negative value is kept as entered rather than hidden
  // behind the type's size.
  const auto v = ler_numero(texto);
  if (v && *v != 0.0) return v;
  return padrao;
}

// The message of a missing technical datum and the fields that give it.
struct Ausencia {
  QString mensagem;
  std::vector<CampoBloco> campos;
};

// Translates a key from the completeness check into what the operator reads and which fields get
// marked. Keys with their own wording return early, and the rest share a message that shows the
// key itself.
Ausencia ausencia(const QString& chave) {
  using C = CampoBloco;
  if (chave == QLatin1String("regularizacao"))
    return {QStringLiteral("selecione a regularização das faces"), {C::Regularizacao}};
  if (chave == QLatin1String("preparo"))
    return {QStringLiteral("selecione o preparo dos blocos"), {C::Preparo}};
  // The field is found by offset from `Umidade1`, so the three moisture values of the enum must
  // stay consecutive.
  for (int k = 1; k <= 3; ++k)
    if (chave == QStringLiteral("umidade_%1_pct").arg(k))
      return {QStringLiteral("informe a umidade do bloco %1").arg(k),
              {CampoBloco(int(C::Umidade1) + k - 1)}};

  // The rest are reported by their key name; they are still fields of the section.
  Ausencia a{QStringLiteral("complete o campo normativo: %1").arg(chave), {}};
  const std::pair<const char*, C> simples[] = {{"classe_uso", C::Classe},
                                               {"comprimento_nominal_mm", C::ComprimentoNominal},
                                               {"largura_nominal_mm", C::LarguraNominal},
                                               {"altura_nominal_mm", C::AlturaNominal}};
  for (const auto& [nome, campo] : simples)
    if (chave == QLatin1String(nome)) a.campos = {campo};
  // Rebuilds the key of each of the nine readings, for example "comprimento_1_mm" for d = 0 and m
  // = 0, and marks the field it came from.
  for (int d = 0; d < 3; ++d)
    for (int m = 0; m < 3; ++m)
      if (chave == QStringLiteral("%1_%2_mm").arg(QLatin1String(NOMES_DIMENSOES[d])).arg(m + 1))
        a.campos = {campo_leitura_bloco(d, m)};
  // The gross area comes from the length and width readings.
  if (chave == QLatin1String("area_bruta_mm2"))
    for (int d = 0; d < 2; ++d)
      for (int m = 0; m < 3; ++m) a.campos.push_back(campo_leitura_bloco(d, m));
  return a;
}

QString texto_media(std::optional<double> media) {
  return media ? formatar_ponto(*media, 1) + QStringLiteral(" mm") : QStringLiteral("-");
}

// Carries no unit, because the summary line writes "mm" once after the three sizes.
QString mm_virgula(std::optional<double> v) {
  return v ? formatar_virgula(*v, 1) : QStringLiteral("-");
}

}  // namespace

// Limits are tested from the highest down, so the first that fits wins: at 140 mm, 6.5 MPa gives
// B-6, and 3.5 MPa falls through to C. Any other width gives C, and so does a missing one, which
// counts as 0. Without a strength the answer is empty. The proposed class can still fail the class
// check, as C does below 3 MPa.
QString classe_automatica_bloco(std::optional<double> resistencia_mpa,
                                std::optional<double> largura_mm) {
  const auto r = ler_numero(resistencia_mpa);
  if (!r) return {};
  const auto l = ler_numero(largura_mm);
  const long mm = l ? std::lrint(*l) : 0;
  if (mm == 140 || mm == 190) {
    if (*r >= 8.0) return QStringLiteral("A");
    if (*r >= 6.0) return QStringLiteral("B-6");
    if (*r >= 4.0) return QStringLiteral("B-4");
  }
  return QStringLiteral("C");
}

// Each stage gathers all its errors before returning, so the operator sees them together.
// `registro` is set only on the last line, which makes its presence the sign of success.
ColetaBloco coletar_dados_bloco(const CamposBloco& campos) {
  ColetaBloco r;
  const std::array<std::vector<std::optional<double>>, 3> leituras{
      numeros(campos.comprimento_mm), numeros(campos.largura_mm), numeros(campos.altura_mm)};
  for (int k = 0; k < 3; ++k) {
    if (!tres_positivos(leituras[k])) {
      r.erros << QStringLiteral("Informe as três medições de %1 do bloco.")
                     .arg(QLatin1String(NOMES_DIMENSOES[k]));
      // All three fields of the dimension are marked, even when only one of them is unusable.
      acrescentar_sem_repetir(r.campos, {campo_leitura_bloco(k, 0), campo_leitura_bloco(k, 1),
                                         campo_leitura_bloco(k, 2)});
    }
  }
  // The means and the area below need all nine readings, so nothing further is worth checking
  // without them.
  if (!r.erros.isEmpty()) return r;

  const auto comprimento = blocos::media_medicoes(leituras[0], true);
  const auto largura = blocos::media_medicoes(leituras[1], true);
  const auto altura = blocos::media_medicoes(leituras[2], true);
  const auto resistencia = ler_numero(campos.resistencia_especificada);
  // A class chosen by the operator is kept and only checked. Otherwise it is derived from the
  // specified strength and the measured mean width.
  const QString selecionada = campos.classe.trimmed();
  const QString classe =
      selecionada.isEmpty() ? classe_automatica_bloco(resistencia, largura) : selecionada;

  const auto padrao = blocos::predefinicao(campos.tipo_amostra);
  // When the field and the type both give nothing, the size stays empty, and the completeness
  // check reports it in advanced mode.
  const auto comprimento_nominal = nominal(
      campos.comprimento_nominal_mm, padrao ? std::optional(padrao->comprimento_mm) : std::nullopt);
  const auto largura_nominal =
      nominal(campos.largura_nominal_mm, padrao ? std::optional(padrao->largura_mm) : std::nullopt);
  const auto altura_nominal =
      nominal(campos.altura_nominal_mm, padrao ? std::optional(padrao->altura_mm) : std::nullopt);

  // The class check receives the nominal width, not the measured mean used for proposing a class.
  for (const auto& falha : blocos::falhas_classe(classe, resistencia, largura_nominal)) {
    r.erros << falha.mensagem;
    acrescentar_sem_repetir(r.campos, falha.campos);
  }

  const QString regularizacao = campos.regularizacao.trimmed();
  const QString preparo = campos.preparo.trimmed();
  // Oven preparation is recognised by how the option's text begins, so rewording that option would
  // change both the moisture rule and the check that follows.
  const bool estufa = preparo.startsWith(QLatin1String("24 h"));
  // An empty capping choice is let through here. It is a required key, so the completeness check
  // deals with it.
  if (estufa && !regularizacao.isEmpty() && regularizacao != QStringLiteral("Retífica")) {
    r.erros << QStringLiteral(
        "O preparo em estufa somente pode ser usado com regularização por retífica.");
    acrescentar_sem_repetir(r.campos, {CampoBloco::Preparo, CampoBloco::Regularizacao});
  }
  if (!r.erros.isEmpty()) return r;

  const auto umidades = numeros(campos.umidades_pct);
  // The test result does not exist yet, so the specified strength selects the range, and
  // `reavaliar_umidade` can repeat this later with the result. Moisture out of range is recorded
  // and does not block the record.
  const auto avaliacao = blocos::validar_umidade(resistencia, umidades, estufa);

  DadosBloco d;
  d.classe_uso = classe;
  const QString amostra = campos.amostra.trimmed();
  // A blank sample kind is stored as "Prova".
  d.amostra_tipo = amostra.isEmpty() ? QStringLiteral("Prova") : amostra;
  d.comprimento_nominal_mm = comprimento_nominal;
  d.largura_nominal_mm = largura_nominal;
  d.altura_nominal_mm = altura_nominal;
  d.comprimento_1_mm = leituras[0][0];
  d.comprimento_2_mm = leituras[0][1];
  d.comprimento_3_mm = leituras[0][2];
  d.largura_1_mm = leituras[1][0];
  d.largura_2_mm = leituras[1][1];
  d.largura_3_mm = leituras[1][2];
  d.altura_1_mm = leituras[2][0];
  d.altura_2_mm = leituras[2][1];
  d.altura_3_mm = leituras[2][2];
  d.comprimento_medio_mm = comprimento;
  d.largura_media_mm = largura;
  d.altura_media_mm = altura;
  // Computed from the measured means, not from the nominal sizes.
  d.area_bruta_mm2 = blocos::area_bruta_mm2(comprimento, largura);
  d.regularizacao = regularizacao;
  d.preparo = preparo;
  d.preparo_estufa = estufa;
  d.umidade_1_pct = umidades[0];
  d.umidade_2_pct = umidades[1];
  d.umidade_3_pct = umidades[2];
  d.umidade_media_pct = avaliacao.media;
  d.validacao_umidade = avaliacao.situacao;
  d.inspecao_visual = campos.inspecao_visual.trimmed();
  d.referencia_norma = blocos::REFERENCIA_NORMA;

  // Must follow the assignments above, since it inspects the finished record.
  const auto completude = blocos::dados_tecnicos_completos(d);
  d.dados_avancados_completos = completude.completo;
  // Outside advanced mode an incomplete record is accepted and merely carries the flag as false.
  // In advanced mode each missing datum becomes an error with its fields marked.
  if (!completude.completo && campos.modo_ensaio.trimmed() == QLatin1String("avancado")) {
    for (const auto& chave : completude.ausentes) {
      const Ausencia a = ausencia(chave);
      r.erros << a.mensagem;
      acrescentar_sem_repetir(r.campos, a.campos);
    }
    return r;
  }
  r.registro = d;
  return r;
}

// Each mean appears as soon as its own three readings are usable, so a partly filled form already
// shows some of them. Class rules are not checked here.
ResumoBloco resumo_bloco(const CamposBloco& campos) {
  ResumoBloco r;
  const auto comprimento = blocos::media_medicoes(numeros(campos.comprimento_mm), true);
  const auto largura = blocos::media_medicoes(numeros(campos.largura_mm), true);
  const auto altura = blocos::media_medicoes(numeros(campos.altura_mm), true);
  r.media_comprimento = texto_media(comprimento);
  r.media_largura = texto_media(largura);
  r.media_altura = texto_media(altura);

  // The area needs length and width only. While the height is still missing, the line shows "-" in
  // its place.
  const auto area = blocos::area_bruta_mm2(comprimento, largura);
  if (!area) {
    r.linha = {QStringLiteral("Informe as três medições de comprimento, largura e altura."),
               COR_AMARELO};
    return r;
  }
  QString classe = campos.classe.trimmed();
  // Same rule as in `coletar_dados_bloco`, so the class displayed is the one that would be
  // recorded.
  if (classe.isEmpty())
    classe = classe_automatica_bloco(ler_numero(campos.resistencia_especificada), largura);
  // The values go in through one `arg` call, which replaces all markers in a single pass, so a
  // "%2" inside a typed class is not expanded.
  r.linha.texto =
      QStringLiteral("Classe %1  ·  área bruta %2 mm² (%3 dm²)  ·  C × L × H: %4 × %5 × %6 mm")
          .arg(classe.isEmpty() ? QStringLiteral("-") : classe, formatar_virgula(*area, 1),
               formatar_virgula(*area / 10000.0, 5), mm_virgula(comprimento), mm_virgula(largura),
               mm_virgula(altura));
  r.linha.cor = COR_VERDE;
  return r;
}

}  // namespace korva
