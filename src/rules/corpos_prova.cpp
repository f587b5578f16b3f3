/*
 * Works out the geometry of a cylinder specimen (mean diameter, area, h/d ratio and its correction
 * factor), checks what the technical report needs, and converts the record to and from JSON.
 * coletar_dados_cp takes the form input: it validates the measures, has dados_dimensionais build
 * the record from measured or nominal sizes, adds the trimmed texts and asks
 * dados_tecnicos_completos what is missing. The key names in REQUISITOS link that last step to
 * ausencia, which turns them into operator messages and the fields concerned. Unusable numbers
 * become absent values, and absence passes on through the formulas.
 */
#include "rules/corpos_prova.h"

#include <cmath>
#include <numbers>

#include "base/formato.h"
#include "base/listas.h"
#include "base/numeros.h"

namespace korva::corpos_prova {

namespace {

// Zero and negative values become absent, and NaN fails the comparison as well. Infinity would
// pass, so the callers run the value through ler_numero first.
std::optional<double> positivo(std::optional<double> v) {
  if (v && *v > 0) return v;
  return std::nullopt;
}

// Keys the technical report needs, in the order their messages are shown.
enum class Chave {
  diametro_1_mm,
  diametro_2_mm,
  diametro_medio_mm,
  altura_medida_mm,
  relacao_hd,
  fator_correcao_hd,
  preparacao_extremidades,
  classe_maquina,
};

struct Requisito {
  Chave chave;
  const char* nome;
};

// The names must match the keys in ausencia, otherwise the operator gets the generic message with
// the raw key. A new enumerator also needs its case in presente, or it would be reported as
// missing whatever the data.
constexpr Requisito REQUISITOS[] = {
    {Chave::diametro_1_mm, "diametro_1_mm"},
    {Chave::diametro_2_mm, "diametro_2_mm"},
    {Chave::diametro_medio_mm, "diametro_medio_mm"},
    {Chave::altura_medida_mm, "altura_medida_mm"},
    {Chave::relacao_hd, "relacao_hd"},
    {Chave::fator_correcao_hd, "fator_correcao_hd"},
    {Chave::preparacao_extremidades, "preparacao_extremidades"},
    {Chave::classe_maquina, "classe_maquina"},
};

bool presente(const DadosCp& d, Chave chave) {
  // A number is present whatever its value (0 included); a text only when it has something
  // besides blanks, so that a blank selection never passes for a filled one.
  switch (chave) {
    case Chave::diametro_1_mm:
      return d.diametro_1_mm.has_value();
    case Chave::diametro_2_mm:
      return d.diametro_2_mm.has_value();
    case Chave::diametro_medio_mm:
      return d.diametro_medio_mm.has_value();
    case Chave::altura_medida_mm:
      return d.altura_medida_mm.has_value();
    case Chave::relacao_hd:
      return d.relacao_hd.has_value();
    case Chave::fator_correcao_hd:
      return d.fator_correcao_hd.has_value();
    case Chave::preparacao_extremidades:
      return !d.preparacao_extremidades.trimmed().isEmpty();
    case Chave::classe_maquina:
      return !d.classe_maquina.trimmed().isEmpty();
  }
  return false;
}

Json numero_json(std::optional<double> v) { return v ? Json(*v) : Json(nullptr); }

std::optional<double> numero_de_json(const Json& dados, const char* chave) {
  if (!dados.contains(chave)) return std::nullopt;
  const Json& v = dados[chave];
  return ler_numero(v);
}

QString texto_de_json(const Json& dados, const char* chave) {
  if (!dados.contains(chave) || !dados[chave].is_string()) return {};
  return QString::fromStdString(dados[chave].get<std::string>());
}

// A value of another type, such as a text or null, gives `padrao` just as a missing key does.
bool flag_de_json(const Json& dados, const char* chave, bool padrao) {
  if (!dados.contains(chave)) return padrao;
  const Json& v = dados[chave];
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0.0;  // stored as 1/0
  return padrao;
}

}  // namespace

// The match is exact apart from outer blanks: case matters, and an unlisted type gives no nominal
// size.
std::optional<DimensoesNominais> dimensoes_nominais(const QString& tipo_amostra) {
  const QString tipo = tipo_amostra.trimmed();
  for (const auto& d : DIMENSOES_NOMINAIS)
    if (tipo == QLatin1String(d.tipo.data(), qsizetype(d.tipo.size()))) return d;
  return std::nullopt;
}

std::optional<double> diametro_medio_mm(std::optional<double> diametro_1_mm,
                                        std::optional<double> diametro_2_mm) {
  const auto d1 = positivo(ler_numero(diametro_1_mm));
  const auto d2 = positivo(ler_numero(diametro_2_mm));
  if (!d1 || !d2) return std::nullopt;
  return (*d1 + *d2) / 2.0;
}

std::optional<double> area_mm2(std::optional<double> diametro_mm) {
  const auto d = positivo(ler_numero(diametro_mm));
  if (!d) return std::nullopt;
  return std::numbers::pi * *d * *d / 4.0;
}

std::optional<double> relacao_hd(std::optional<double> altura_mm,
                                 std::optional<double> diametro_mm) {
  const auto h = positivo(ler_numero(altura_mm));
  const auto d = positivo(ler_numero(diametro_mm));
  if (!h || !d) return std::nullopt;
  return *h / *d;
}

// Ratios outside the table give no factor instead of an extrapolated one, which in turn makes
// dados_dimensionais mark the record as not valid.
std::optional<double> fator_correcao_hd(std::optional<double> relacao) {
  const auto r = ler_numero(relacao);
  if (!r) return std::nullopt;
  const PontoHd& primeiro = FATORES_HD.front();
  const PontoHd& ultimo = FATORES_HD.back();
  if (*r < primeiro.relacao || *r > ultimo.relacao) return std::nullopt;
  // Placed after the range test, so a ratio beyond the table's end is still refused. From 1.94 up
  // to that end the factor is flat, without interpolation.
  if (*r >= 1.94) return 1.00;
  for (std::size_t i = 0; i + 1 < FATORES_HD.size(); ++i) {
    const PontoHd& a = FATORES_HD[i];
    const PontoHd& b = FATORES_HD[i + 1];
    // A ratio on a shared point fits both neighbouring segments and gets that point's factor
    // either way.
    if (a.relacao <= *r && *r <= b.relacao)
      return a.fator + (*r - a.relacao) / (b.relacao - a.relacao) * (b.fator - a.fator);
  }
  return std::nullopt;  // not reached: the segments cover 1.00..2.06
}

// The sizes used come wholly from the measures or wholly from the nominal table, never mixed: two
// diameters without a height fall back to nominal for both. The raw readings stay in the record,
// so diametro_1_mm may be set while origem_dimensoes is "nominal".
std::optional<DadosCp> dados_dimensionais(const QString& tipo_amostra,
                                          std::optional<double> diametro_1_mm,
                                          std::optional<double> diametro_2_mm,
                                          std::optional<double> altura_mm) {
  const auto nominal = dimensoes_nominais(tipo_amostra);
  const auto d1 = ler_numero(diametro_1_mm);
  const auto d2 = ler_numero(diametro_2_mm);
  const auto medio = diametro_medio_mm(d1, d2);
  const auto altura = ler_numero(altura_mm);

  DadosCp r;
  r.diametro_1_mm = d1;
  r.diametro_2_mm = d2;
  r.diametro_medio_mm = medio;
  r.altura_medida_mm = altura;
  r.medidas_informadas = medio.has_value() && altura.has_value() && *altura > 0;
  if (r.medidas_informadas) {
    r.diametro_calculo_mm = medio;
    r.altura_calculo_mm = altura;
    r.origem_dimensoes = QStringLiteral("medida");
  } else if (nominal) {
    r.diametro_calculo_mm = nominal->diametro_mm;
    r.altura_calculo_mm = nominal->altura_mm;
    r.origem_dimensoes = QStringLiteral("nominal");
  } else {
    return std::nullopt;
  }
  // The order matters, as the factor is read from the ratio just stored. Diameters 100 and 102
  // with height 200 give a mean of 101, h/d of about 1.98, a factor of 1.00 and an area of about
  // 8012 mm².
  r.relacao_hd = relacao_hd(r.altura_calculo_mm, r.diametro_calculo_mm);
  r.fator_correcao_hd = fator_correcao_hd(r.relacao_hd);
  r.area_mm2 = area_mm2(r.diametro_calculo_mm);
  r.valido = r.fator_correcao_hd.has_value();
  return r;
}

// Newtons over mm² are already MPa: 200000 N on 8000 mm² with factor 0.98 gives 24.5. A missing
// factor gives no result here; it is not replaced by 1.
std::optional<double> resistencia_mpa(std::optional<double> forca_n,
                                      std::optional<double> area_calculo_mm2,
                                      std::optional<double> fator_hd) {
  const auto forca = ler_numero(forca_n);
  const auto area = positivo(ler_numero(area_calculo_mm2));
  const auto fator = ler_numero(fator_hd);
  if (!forca || !area || !fator) return std::nullopt;
  return *forca / *area * *fator;
}

Completude dados_tecnicos_completos(const DadosCp& dados) {
  Completude c;
  for (const auto& req : REQUISITOS)
    if (!presente(dados, req.chave)) c.ausentes << QString::fromLatin1(req.nome);
  // Having the fields is not enough: a record read back from JSON carries its own valido flag,
  // which can be false while nothing is missing.
  c.completo = c.ausentes.isEmpty() && dados.valido;
  return c;
}

// Absent numbers are written as null, so the set of keys is the same for every record. The names
// must stay equal to those in cp_de_json, which would otherwise fall back to its defaults without
// notice.
Json cp_para_json(const DadosCp& d) {
  Json j = Json::object();
  j["diametro_1_mm"] = numero_json(d.diametro_1_mm);
  j["diametro_2_mm"] = numero_json(d.diametro_2_mm);
  j["diametro_medio_mm"] = numero_json(d.diametro_medio_mm);
  j["altura_medida_mm"] = numero_json(d.altura_medida_mm);
  j["diametro_calculo_mm"] = numero_json(d.diametro_calculo_mm);
  j["altura_calculo_mm"] = numero_json(d.altura_calculo_mm);
  j["area_mm2"] = numero_json(d.area_mm2);
  j["relacao_hd"] = numero_json(d.relacao_hd);
  j["fator_correcao_hd"] = numero_json(d.fator_correcao_hd);
  j["origem_dimensoes"] = d.origem_dimensoes.toStdString();
  j["medidas_informadas"] = d.medidas_informadas;
  j["valido"] = d.valido;
  j["preparacao_extremidades"] = d.preparacao_extremidades.toStdString();
  j["classe_maquina"] = d.classe_maquina.toStdString();
  j["tipo_ruptura"] = d.tipo_ruptura.toStdString();
  j["exemplar"] = d.exemplar.toStdString();
  j["referencia_norma"] = d.referencia_norma.toStdString();
  j["dados_avancados_completos"] = d.dados_avancados_completos;
  return j;
}

DadosCp cp_de_json(const Json& j) {
  DadosCp d;
  if (!j.is_object()) return d;
  d.diametro_1_mm = numero_de_json(j, "diametro_1_mm");
  d.diametro_2_mm = numero_de_json(j, "diametro_2_mm");
  d.diametro_medio_mm = numero_de_json(j, "diametro_medio_mm");
  d.altura_medida_mm = numero_de_json(j, "altura_medida_mm");
  d.diametro_calculo_mm = numero_de_json(j, "diametro_calculo_mm");
  d.altura_calculo_mm = numero_de_json(j, "altura_calculo_mm");
  d.area_mm2 = numero_de_json(j, "area_mm2");
  d.relacao_hd = numero_de_json(j, "relacao_hd");
  d.fator_correcao_hd = numero_de_json(j, "fator_correcao_hd");
  d.origem_dimensoes = texto_de_json(j, "origem_dimensoes");
  d.medidas_informadas = flag_de_json(j, "medidas_informadas", false);
  // Defaults to true, unlike the other flags, so a record without this key counts as valid.
  d.valido = flag_de_json(j, "valido", true);
  d.preparacao_extremidades = texto_de_json(j, "preparacao_extremidades");
  d.classe_maquina = texto_de_json(j, "classe_maquina");
  d.tipo_ruptura = texto_de_json(j, "tipo_ruptura");
  d.exemplar = texto_de_json(j, "exemplar");
  d.referencia_norma = texto_de_json(j, "referencia_norma");
  d.dados_avancados_completos = flag_de_json(j, "dados_avancados_completos", false);
  return d;
}

}  // namespace korva::corpos_prova

namespace korva {

namespace {

// The measured dimensions: what the dimensional messages are about.
const std::vector<CampoCp> DIMENSOES{CampoCp::Diametro1, CampoCp::Diametro2, CampoCp::Altura};

// What the operator reads for a missing technical datum, and the fields that give it.
struct Ausencia {
  const char* chave;
  const char* mensagem;
  std::vector<CampoCp> campos;
};

// The pointer refers to a static table and stays valid after the call; nullptr means a key with no
// message of its own.
const Ausencia* ausencia(const QString& chave) {
  static const Ausencia AUSENCIAS[] = {
      {"diametro_1_mm", "informe o diâmetro 1 medido", {CampoCp::Diametro1}},
      {"diametro_2_mm", "informe o diâmetro 2 medido", {CampoCp::Diametro2}},
      {"diametro_medio_mm",
       "informe os dois diâmetros medidos",
       {CampoCp::Diametro1, CampoCp::Diametro2}},
      {"altura_medida_mm", "informe a altura medida", {CampoCp::Altura}},
      {"relacao_hd", "revise a relação h/d", DIMENSOES},
      {"fator_correcao_hd", "revise as dimensões para calcular o fator h/d", DIMENSOES},
      {"preparacao_extremidades", "selecione a preparação das extremidades", {CampoCp::Preparacao}},
      {"classe_maquina", "selecione a classe da máquina de ensaio", {CampoCp::ClasseMaquina}},
  };
  for (const Ausencia& a : AUSENCIAS)
    if (chave == QLatin1String(a.chave)) return &a;
  return nullptr;
}

ColetaCp falha_dimensoes(const QString& mensagem) { return {std::nullopt, {mensagem}, DIMENSOES}; }

}  // namespace

ColetaCp coletar_dados_cp(const CamposCp& campos) {
  namespace cp = corpos_prova;
  const auto d1 = ler_numero(campos.diametro_1_mm);
  const auto d2 = ler_numero(campos.diametro_2_mm);
  const auto h = ler_numero(campos.altura_mm);
  const bool alguma_medida = d1 || d2 || h;

  const auto ausente_ou_nao_positivo = [](std::optional<double> v) { return !v || *v <= 0; };
  // One measure commits the operator to all three: without this test dados_dimensionais would
  // quietly use nominal sizes for an incomplete set. A zero or negative entry counts as a measure
  // too and is refused.
  if (alguma_medida &&
      (ausente_ou_nao_positivo(d1) || ausente_ou_nao_positivo(d2) || ausente_ou_nao_positivo(h)))
    return falha_dimensoes(
        QStringLiteral("Para usar dimensões medidas, informe os dois diâmetros e a altura do CP."));

  auto registro = alguma_medida ? cp::dados_dimensionais(campos.tipo_amostra, d1, d2, h)
                                : cp::dados_dimensionais(campos.tipo_amostra);
  // Only an unknown type without measures gets here: measures would settle it.
  if (!registro)
    return falha_dimensoes(
        QStringLiteral("Não foi possível determinar as dimensões do corpo de prova."));

  // Limited to measured sizes, the ones the operator can correct; a nominal record with valido
  // false goes on and is held back in advanced mode only.
  if (alguma_medida && !registro->valido) {
    const double minimo = cp::FATORES_HD.front().relacao;
    const double maximo = cp::FATORES_HD.back().relacao;
    return falha_dimensoes(QStringLiteral("A relação h/d deve estar entre %1 e %2.")
                               .arg(formatar_virgula(minimo, 2), formatar_virgula(maximo, 2)));
  }

  registro->preparacao_extremidades = campos.preparacao_extremidades.trimmed();
  registro->classe_maquina = campos.classe_maquina.trimmed();
  registro->tipo_ruptura = campos.tipo_ruptura.trimmed();
  registro->exemplar = campos.exemplar.trimmed();
  registro->referencia_norma = cp::REFERENCIA_NORMA;

  const bool avancado = campos.modo_ensaio.trimmed() == QLatin1String("avancado");
  const cp::Completude completude = cp::dados_tecnicos_completos(*registro);
  registro->dados_avancados_completos = completude.completo && avancado;

  // Outside advanced mode missing data are accepted. Inside it nominal sizes cannot pass, as both
  // diameters, their mean and the measured height would be absent.
  if (avancado && !completude.completo) {
    ColetaCp falha;
    // ausentes is never empty here: valido is false just when the factor is absent, and the factor
    // is itself a required key. The failure therefore carries at least one message.
    for (const QString& chave : completude.ausentes) {
      if (const Ausencia* a = ausencia(chave)) {
        falha.erros << QString::fromUtf8(a->mensagem);
        // Several keys point to the same field: with no measures, the two diameters, their mean
        // and the height give four messages but three fields.
        acrescentar_sem_repetir(falha.campos, a->campos);
      } else {
        falha.erros << QStringLiteral("complete o campo normativo: %1").arg(chave);
      }
    }
    return falha;
  }
  return {std::move(registro), {}};
}

}  // namespace korva
