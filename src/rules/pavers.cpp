/*
 * Turns the form entries for a concrete paving block into a checked test record, and computes its
 * class, minimum strength, corrected stress and the characteristic estimate of a sample.
 * Collection runs in a fixed order: required readings, means and nominal sizes, dimensional
 * validation, faults that block the compression test, then the record. Later steps dereference
 * optionals that earlier ones have proved present, so the order must hold. The live summary uses
 * the same lookups but tolerates gaps. The last part maps records to JSON and back. Functions keep
 * no state between calls and report trouble through empty optionals or Portuguese messages.
 */
#include "rules/pavers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/formato.h"
#include "base/listas.h"
#include "base/numeros.h"
#include "base/paleta.h"
#include "rules/conversoes.h"
#include "rules/estimativa_caracteristica.h"

namespace korva::pavers {

namespace {

// Thicknesses in millimetres that a profile accepts, in the order the form lists them. One added
// here also needs an entry in FATORES_ESPESSURA, or ler_obrigatorios refuses it for lack of a
// factor.
constexpr int ESPESSURAS_PEDESTRES[] = {40};
constexpr int ESPESSURAS_60_80_100[] = {60, 80, 100};
constexpr int ESPESSURAS_80_100[] = {80, 100};
constexpr int ESPESSURAS_60[] = {60};

// The size is passed explicitly because a string_view need not end in a null character.
QString u8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Python-style round(): halves go to the even neighbour (80.5 -> 80, 81.5 -> 82).
double arredondar_par(double x) {
  // A half is represented exactly in binary, so the equality test is reliable. 80.5 becomes 2 ×
  // round(40.25) = 80 and 81.5 becomes 2 × round(40.75) = 82.
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return std::round(x);
}

// A whole number of millimetres that fits an int, or nothing.
std::optional<int> inteiro_mm(double x) {
  // The range test must come before the cast: converting a NaN or a value beyond the int range is
  // undefined behaviour. The cast truncates, so callers round first.
  if (!std::isfinite(x) || std::fabs(x) > 1e6) return std::nullopt;
  return int(x);
}

// Absent, zero, negative and NaN all count as not positive, since a comparison with NaN is false.
bool positivo(std::optional<double> v) { return v && *v > 0; }

const QString MSG_DIAMETRO_ZERO = QStringLiteral("O diâmetro da placa deve ser maior que zero.");

// A stored number written back into a form field: the shortest text that reads back the same
// value, always with a decimal part and a decimal comma (3800.0 -> "3800,0", 100.25 -> "100,25").
QString texto_campo(std::optional<double> v) {
  // An absent or non-finite number leaves the field blank instead of showing a made-up zero.
  if (!v || !std::isfinite(*v)) return {};
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, *v, std::chars_format::fixed);
  // Fixed notation can need more than 64 characters, for instance for 1e100; to_chars then reports
  // an error and the text is made with six decimals instead.
  if (r.ec != std::errc()) return formatar_virgula(*v, 6);
  QString s = QString::fromLatin1(buf, r.ptr - buf);
  // to_chars writes a whole number without a point. The suffix has to be added while the separator
  // is still a point, because after the replacement this test would find none and add a second
  // decimal part.
  if (!s.contains('.')) s += QStringLiteral(".0");
  return s.replace('.', ',');
}

std::array<QString, 3> textos_leituras(const std::array<std::optional<double>, 3>& v) {
  return {texto_campo(v[0]), texto_campo(v[1]), texto_campo(v[2])};
}

QStringList lista(const std::array<QString, 3>& v) { return {v[0], v[1], v[2]}; }

// Indexed in the same order as the readings: 0 length, 1 width, 2 thickness. The words appear in
// messages and are also the stems of the JSON keys, so changing one would stop saved readings from
// being found.
const char* const NOMES_DIMENSAO[3] = {"comprimento", "largura", "espessura"};

}  // namespace

// The first text of each row is the lookup key and is also saved in records as perfil_classe;
// renaming it leaves saved records without a matching profile. The second is the prefix of the
// class code, and the last number is the 28-day minimum in MPa.
const std::array<PerfilClasse, 6> PERFIS_CLASSE{{
    {"Intertravado · pedestres", "PI-CS-TP", "Pavimento intertravado", "Peça de concreto simples",
     "Tráfego de pedestres", ESPESSURAS_PEDESTRES, 35.0},
    {"Intertravado · veículos comerciais", "PI-CS-TV", "Pavimento intertravado",
     "Peça de concreto simples", "Tráfego de veículos comerciais de linha", ESPESSURAS_60_80_100,
     35.0},
    {"Intertravado · veículos especiais / abrasão", "PI-CS-TV-A", "Pavimento intertravado",
     "Peça de concreto simples", "Veículos especiais ou abrasão intensa", ESPESSURAS_80_100, 50.0},
    {"Permeável · junta alargada · veículos", "PP-JA-TV", "Pavimento intertravado permeável",
     "Peça de junta alargada", "Tráfego de veículos comerciais de linha", ESPESSURAS_60_80_100,
     35.0},
    {"Permeável · concreto permeável · pedestres", "PP-CP-TP", "Pavimento intertravado permeável",
     "Peça de concreto permeável", "Tráfego de pedestres", ESPESSURAS_60, 25.0},
    {"Permeável · concreto permeável · veículos", "PP-CP-TV", "Pavimento intertravado permeável",
     "Peça de concreto permeável", "Tráfego de veículos comerciais de linha", ESPESSURAS_80_100,
     25.0},
}};

// The match is exact and case-sensitive after trimming, on UTF-8 bytes. The pointer refers to the
// static table, so callers must not free it; it is null for an unknown name.
const PerfilClasse* perfil_classe(const QString& nome) {
  const QByteArray chave = nome.trimmed().toUtf8();
  for (const auto& p : PERFIS_CLASSE)
    if (std::string_view(chave.constData(), size_t(chave.size())) == p.nome) return &p;
  return nullptr;
}

QStringList nomes_perfis() {
  QStringList nomes;
  for (const auto& p : PERFIS_CLASSE) nomes << u8(p.nome);
  return nomes;
}

// Checks the diameter before the formula, so that a missing, non-finite or non-positive one gives
// a message and the division in resistencia_base_mpa is not reached.
ResultadoPaver area_placa_mm2(std::optional<double> diametro_mm) {
  if (!diametro_mm || !std::isfinite(*diametro_mm) || *diametro_mm <= 0)
    return {std::nullopt, MSG_DIAMETRO_ZERO};
  return {area_placa_paver_mm2(*diametro_mm), {}};
}

// One dm² is 10,000 mm², so 5674.5 mm² gives 0.56745 dm². On a bad diameter the message of
// area_placa_mm2 passes through unchanged.
ResultadoPaver area_placa_dm2(std::optional<double> diametro_mm) {
  ResultadoPaver r = area_placa_mm2(diametro_mm);
  if (r.valor) *r.valor /= 10000.0;
  return r;
}

// Stricter than obter_classe: only a whole thickness gets a factor. The 1e-9 margin absorbs
// floating-point residue, while 80.4 gives nothing even though the class lookup would round it to
// 80.
std::optional<double> fator_correcao(std::optional<double> espessura_nominal_mm) {
  if (!espessura_nominal_mm || !std::isfinite(*espessura_nominal_mm)) return std::nullopt;
  const double redondo = std::round(*espessura_nominal_mm);
  if (std::fabs(*espessura_nominal_mm - redondo) > 1e-9) return std::nullopt;
  const auto mm = inteiro_mm(redondo);
  if (!mm) return std::nullopt;
  // Exact lookup; a thickness between two entries gets no interpolated factor.
  for (const auto& [espessura, fator] : FATORES_ESPESSURA)
    if (espessura == *mm) return fator;
  return std::nullopt;
}

// Length over thickness, so 200 mm by 80 mm gives 2.5. Writing the test as not greater than zero
// also rejects a NaN thickness, which a plain "<= 0" would let through.
std::optional<double> indice_forma(std::optional<double> comprimento_mm,
                                   std::optional<double> espessura_mm) {
  if (!comprimento_mm || !espessura_mm || !(*espessura_mm > 0)) return std::nullopt;
  return *comprimento_mm / *espessura_mm;
}

// An index equal to the limit still means compression. NaN is refused first, because its
// comparison would be false and would select bending.
std::optional<MetodoEnsaioPaver> metodo_por_indice_forma(std::optional<double> valor_if) {
  if (!valor_if || std::isnan(*valor_if)) return std::nullopt;
  return *valor_if <= LIMITE_INDICE_FORMA ? MetodoEnsaioPaver::compressao
                                          : MetodoEnsaioPaver::flexao;
}

QString texto_metodo(MetodoEnsaioPaver metodo) {
  return metodo == MetodoEnsaioPaver::compressao ? QStringLiteral("compressão")
                                                 : QStringLiteral("flexão");
}

std::optional<ClassePaver> obter_classe(const QString& perfil_nome,
                                        std::optional<double> espessura_nominal_mm) {
  const PerfilClasse* perfil = perfil_classe(perfil_nome);
  if (!perfil || !espessura_nominal_mm) return std::nullopt;
  const auto mm = inteiro_mm(arredondar_par(*espessura_nominal_mm));
  if (!mm || std::find(perfil->espessuras.begin(), perfil->espessuras.end(), *mm) ==
                 perfil->espessuras.end())
    return std::nullopt;
  ClassePaver c;
  c.perfil_nome = u8(perfil->nome);
  c.prefixo = u8(perfil->prefixo);
  c.pavimento = u8(perfil->pavimento);
  c.componente = u8(perfil->componente);
  c.solicitacao = u8(perfil->solicitacao);
  c.espessuras.assign(perfil->espessuras.begin(), perfil->espessuras.end());
  c.resistencia_28_dias_mpa = perfil->resistencia_28_dias_mpa;
  c.espessura_nominal_mm = *mm;
  c.codigo = c.prefixo + '-' + QString::number(*mm);
  return c;
}

std::optional<QString> montar_codigo_classe(const QString& perfil_nome,
                                            std::optional<double> espessura_nominal_mm) {
  const auto c = obter_classe(perfil_nome, espessura_nominal_mm);
  if (!c) return std::nullopt;
  return c->codigo;
}

// criterio_antecipado tells whether the reduced minimum was applied, not whether it was requested.
// A request with an unknown age, or with an age at or above the reference, keeps the full 28-day
// minimum here; impedimento_compressao is what refuses that combination when a test is collected.
std::optional<CriterioResistencia> resistencia_minima_aplicavel(
    const QString& perfil_nome, std::optional<double> espessura_nominal_mm,
    std::optional<int> idade_dias, bool instalacao_antecipada) {
  const auto classe = obter_classe(perfil_nome, espessura_nominal_mm);
  if (!classe) return std::nullopt;
  CriterioResistencia c;
  c.minimo_28_dias_mpa = classe->resistencia_28_dias_mpa;
  c.criterio_antecipado =
      instalacao_antecipada && idade_dias && *idade_dias < IDADE_REFERENCIA_DIAS;
  c.minimo_aplicavel_mpa = c.criterio_antecipado
                               ? FRACAO_INSTALACAO_ANTECIPADA * c.minimo_28_dias_mpa
                               : c.minimo_28_dias_mpa;
  return c;
}

// A missing load gives neither value nor message, while a bad diameter gives no value but explains
// why, so callers must test the value and not the message. The load becomes newtons, and N/mm² is
// MPa.
ResultadoPaver resistencia_base_mpa(std::optional<double> carga_tf,
                                    std::optional<double> diametro_placa_mm) {
  if (!carga_tf || !std::isfinite(*carga_tf)) return {};
  const ResultadoPaver area = area_placa_mm2(diametro_placa_mm);
  if (!area.valor) return area;
  return {*carga_tf * N_POR_TF / *area.valor, {}};
}

// The base stress is checked first, so its message wins. A thickness without a factor gives an
// empty result with no message; the uncorrected stress is not returned in its place.
ResultadoPaver resistencia_corrigida_mpa(std::optional<double> carga_tf,
                                         std::optional<double> espessura_nominal_mm,
                                         std::optional<double> diametro_placa_mm) {
  const ResultadoPaver base = resistencia_base_mpa(carga_tf, diametro_placa_mm);
  if (!base.valor) return base;
  const auto p = fator_correcao(espessura_nominal_mm);
  if (!p) return {};
  return {*base.valor * *p, {}};
}

// Unreadable texts are skipped and do not count in the divisor: "200", "" and "202" average 201. A
// partial set therefore still has a mean; ler_obrigatorios is what demands all three readings.
std::optional<double> media_medicoes(const QStringList& valores) {
  double soma = 0.0;
  int n = 0;
  for (const QString& v : valores) {
    if (const auto x = ler_numero(v)) {
      soma += *x;
      ++n;
    }
  }
  if (n == 0) return std::nullopt;
  return soma / n;
}

// Signed deviation: 4750 g against a reference of 5000 g gives −5 %. A reference that is absent or
// not positive gives no result, which also avoids dividing by zero.
std::optional<double> desvio_massa_percentual(std::optional<double> massa_medida_g,
                                              std::optional<double> massa_referencia_g) {
  if (!massa_medida_g || !positivo(massa_referencia_g)) return std::nullopt;
  return (*massa_medida_g - *massa_referencia_g) / *massa_referencia_g * 100.0;
}

// Collects every fault instead of stopping at the first, because the whole list is saved as the
// dimensional note. The order of the checks is thus the order of the sentences in that note.
ValidacaoDimensoes validar_dimensoes(std::optional<double> comprimento_nominal_mm,
                                     std::optional<double> largura_nominal_mm,
                                     std::optional<double> espessura_nominal_mm,
                                     std::optional<double> comprimento_medio_mm,
                                     std::optional<double> largura_media_mm,
                                     std::optional<double> espessura_media_mm) {
  ValidacaoDimensoes v;
  if (!positivo(comprimento_nominal_mm))
    v.erros << QStringLiteral("comprimento nominal não informado");
  else if (*comprimento_nominal_mm > COMPRIMENTO_MAXIMO_MM)
    v.erros << QStringLiteral("comprimento nominal superior a 250 mm");

  if (!positivo(largura_nominal_mm))
    v.erros << QStringLiteral("largura nominal não informada");
  else if (*largura_nominal_mm < LARGURA_MINIMA_MM)
    v.erros << QStringLiteral("largura nominal inferior a 97 mm");

  // Zero or negative thickness is reported as not being one of the permitted sizes, unlike length
  // and width, where it is reported as not given.
  if (!espessura_nominal_mm)
    v.erros << QStringLiteral("espessura nominal não informada");
  else if (!fator_correcao(espessura_nominal_mm))
    v.erros << QStringLiteral("espessura nominal deve ser 40, 60, 80 ou 100 mm");

  // The index uses nominal sizes, not the measured means. When it cannot be computed no fault is
  // added here, since the missing size is already in the list.
  v.indice_forma = indice_forma(comprimento_nominal_mm, espessura_nominal_mm);
  if (v.indice_forma && *v.indice_forma > LIMITE_INDICE_FORMA)
    v.erros << QStringLiteral(
        "índice de forma superior a 4,2: o componente deve ser ensaiado à flexão");

  const std::optional<double> nominais[3] = {comprimento_nominal_mm, largura_nominal_mm,
                                             espessura_nominal_mm};
  const std::optional<double> medias[3] = {comprimento_medio_mm, largura_media_mm,
                                           espessura_media_mm};
  // The tolerance includes its limit: with a nominal length of 200 mm a mean of 203 mm passes and
  // 203.1 mm does not.
  for (int k = 0; k < 3; ++k) {
    const QString nome = QString::fromLatin1(NOMES_DIMENSAO[k]);
    if (!medias[k]) {
      v.erros << QStringLiteral("média de %1 não informada").arg(nome);
    } else if (positivo(nominais[k]) &&
               std::fabs(*medias[k] - *nominais[k]) > TOLERANCIA_DIMENSIONAL_MM) {
      // A nominal value that is missing or not positive is already reported above; comparing a
      // mean with it would only repeat the same fault.
      v.erros << QStringLiteral("%1 médio fora da tolerância de ± 3 mm").arg(nome);
    }
  }
  v.conforme = v.erros.isEmpty();
  return v;
}

// Every sample of 18 or more shares one coefficient. A smaller size missing from the table, such
// as 17, gives nothing, and calcular_fpk_2026 turns that into a reason for the user.
std::optional<double> psi_para_quantidade(int quantidade) {
  if (quantidade >= 18) return PSI_18_OU_MAIS;
  for (const auto& [n, psi] : PSI_AMOSTRA)
    if (n == quantidade) return psi;
  return std::nullopt;
}

// Absent and non-finite strengths are dropped before counting, so seven entries with two absent
// give n = 5 and no estimate. When the result is unavailable, n and the sorted values are still
// filled, and the reason is in motivo.
ResultadoFpk calcular_fpk_2026(std::span<const std::optional<double>> resistencias) {
  ResultadoFpk r;
  for (const auto& v : resistencias)
    if (v && std::isfinite(*v)) r.valores_ordenados.push_back(*v);
  // estimar_caracteristica requires ascending values and does not check the order; unsorted input
  // would give a wrong f1 and partial mean.
  std::sort(r.valores_ordenados.begin(), r.valores_ordenados.end());
  r.n = int(r.valores_ordenados.size());
  if (r.n < MINIMO_PECAS_FPK) {
    r.motivo = QStringLiteral("São necessárias pelo menos 6 peças para calcular o fpk,est.");
    return r;
  }
  const auto psi = psi_para_quantidade(r.n);
  if (!psi) {
    r.motivo = QStringLiteral(
        "A ABNT NBR 9781-2:2026 não informa o coeficiente Psi para uma amostra com exatamente 17 "
        "peças. O Korva não interpola o coeficiente.");
    return r;
  }
  const auto& v = r.valores_ordenados;
  // The result is dereferenced below without a test. That holds while MINIMO_PECAS_FPK is at least
  // 4, the smallest sample estimar_caracteristica accepts.
  const auto e = estimar_caracteristica(v, *psi);
  r.psi = *psi;
  r.i = e->i;
  // These are the values behind the partial mean. If the three smallest of six are 38, 40 and 41,
  // then i = 3, 38 and 40 average 39, the expression is 2 × 39 − 41 = 37, and the adopted value is
  // the larger of 37 and psi × 38.
  r.valores_somados.assign(v.begin(), v.begin() + (r.i - 1));
  r.media_parcial = e->media_parcial;
  r.fpi = e->fi;
  r.fp1 = e->f1;
  r.fpk_expressao = e->expressao;
  r.limite_psi = e->limite_psi;
  r.fpk_adotado = e->adotado;
  // Set last, so it is true only when every field of the estimate has been filled.
  r.disponivel = true;
  return r;
}

// Copies the numbers into optionals so that both overloads share one filter, including the removal
// of non-finite values.
ResultadoFpk calcular_fpk_2026(std::span<const double> resistencias) {
  std::vector<std::optional<double>> v(resistencias.begin(), resistencias.end());
  return calcular_fpk_2026(std::span<const std::optional<double>>(v));
}

// ---- Form section ----

EntradaPaver entrada_paver_padrao() {
  EntradaPaver e;
  e.perfil_classe = u8(PERFIL_PADRAO);
  // Written without decimals, as espessuras_para_perfil lists its options; it compares texts, so
  // "80,0" would not match.
  e.espessura_nominal = QStringLiteral("80");
  e.diametro_placa = QStringLiteral("85,0");
  return e;
}

// Keeps the current choice if the new profile offers it, then prefers 80, then the first option.
// Moving from 80 to the profile that accepts only 60 selects 60. An unknown profile gives an empty
// list and no selection.
ListaEspessuras espessuras_para_perfil(const QString& perfil_nome, const QString& atual) {
  ListaEspessuras l;
  if (const PerfilClasse* p = perfil_classe(perfil_nome))
    for (int e : p->espessuras) l.opcoes << QString::number(e);
  if (l.opcoes.contains(atual))
    l.selecionada = atual;
  else if (l.opcoes.contains(QStringLiteral("80")))
    l.selecionada = QStringLiteral("80");
  else if (!l.opcoes.isEmpty())
    l.selecionada = l.opcoes.first();
  return l;
}

// Builds the line shown while the operator types. Each part appears only when its inputs allow it,
// and nothing is reported as an error; the refusals belong to coletar_dados_paver.
ResumoPaver resumir_paver(const EntradaPaver& e, std::optional<int> idade_dias) {
  ResumoPaver r;
  const std::array<QString, 3>* linhas[3] = {&e.comprimento, &e.largura, &e.espessura};
  std::optional<double> medias[3];
  // The mean covers whatever readings are legible so far; a dash stands for none.
  for (int k = 0; k < 3; ++k) {
    medias[k] = media_medicoes(lista(*linhas[k]));
    r.medias[k] =
        medias[k] ? formatar_ponto(*medias[k], 1) + QStringLiteral(" mm") : QStringLiteral("-");
  }

  const auto espessura = ler_numero(e.espessura_nominal);
  QStringList partes;
  const auto codigo = montar_codigo_classe(e.perfil_classe, espessura);
  if (codigo) partes << QStringLiteral("Classe %1").arg(*codigo);
  if (const auto p = fator_correcao(espessura))
    partes << QStringLiteral("fator p %1").arg(formatar_virgula(*p, 2));

  // Before the nominal length is typed, the measured one gives the operator an early warning.
  auto comprimento = ler_numero(e.comprimento_nominal);
  // Zero is treated like an empty field. The index shown may therefore rest on the measured mean,
  // whereas collection insists on a nominal length.
  if (!comprimento || *comprimento == 0.0) comprimento = medias[0];
  const auto indice = indice_forma(comprimento, espessura);
  if (const auto metodo = metodo_por_indice_forma(indice)) {
    partes << QStringLiteral("IF %1 · %2").arg(formatar_virgula(*indice, 2), texto_metodo(*metodo));
  }

  // An empty or zero diameter is replaced by the standard plate for display only; ler_obrigatorios
  // makes no such substitution and asks for a value.
  auto diametro = ler_numero(e.diametro_placa);
  if (!diametro || *diametro == 0.0) diametro = DIAMETRO_PLACA_PADRAO_MM;
  if (const auto area = area_placa_mm2(diametro); area.valor)
    partes << QStringLiteral("área %1 mm²").arg(formatar_virgula(*area.valor, 2));

  const auto criterio =
      resistencia_minima_aplicavel(e.perfil_classe, espessura, idade_dias, e.instalacao_antecipada);
  // Without a class, the minimum and the specified strength keep their defaults, so callers must
  // allow for a summary without them.
  if (criterio) {
    partes << QStringLiteral("mínimo %1 MPa%2")
                  .arg(formatar_virgula(criterio->minimo_aplicavel_mpa, 1),
                       criterio->criterio_antecipado ? QStringLiteral(" · instalação antecipada")
                                                     : QStringLiteral(" · aos 28 dias"));
    r.minimo_mpa = criterio->minimo_aplicavel_mpa;
    r.resistencia_especificada = formatar_virgula(criterio->minimo_aplicavel_mpa, 1);
  }

  r.linha.texto = partes.isEmpty()
                      ? QStringLiteral("Preencha a classificação e as dimensões da peça.")
                      : partes.join(QStringLiteral("  ·  "));
  // Green needs only a known class and an index within the compression limit. Mass, readings,
  // plate diameter and tolerances do not influence it, so a green line can still be refused on
  // collection.
  r.linha.cor = (codigo && indice && *indice <= LIMITE_INDICE_FORMA) ? COR_VERDE : COR_AMARELO;
  return r;
}

namespace {

using Leituras = std::array<std::optional<double>, 3>;

// The section's values read as numbers.
struct ValoresPaver {
  // Step 1 fills the values from here through the readings. Once it leaves no message, all of them
  // are present except possibly the reference mass.
  std::optional<double> espessura;
  std::optional<ClassePaver> classe;
  std::optional<double> fator_p;
  std::optional<double> massa;
  // Stays absent when the field is left blank, which is allowed.
  std::optional<double> massa_referencia;
  std::optional<double> diametro;
  Leituras leituras[3];  // comprimento, largura, espessura
  // The means and the two nominal sizes are filled by step 2. The nominal sizes may still be
  // absent afterwards; step 3 checks them.
  std::optional<double> medias[3];
  std::optional<double> comprimento_nominal;
  std::optional<double> largura_nominal;
};

// Step 1: reads the section and lists everything the operator must still fill, all together.
void ler_obrigatorios(const EntradaPaver& e, ValoresPaver& v, ColetaPaver& c) {
  using C = CampoPaver;
  // Adds the message and the fields it concerns together. coletar_dados_paver stops when the
  // message list is not empty, so a fault must bring a message, not just a field.
  const auto falta = [&c](const QString& mensagem, std::initializer_list<C> campos) {
    c.mensagens << mensagem;
    acrescentar_sem_repetir(c.campos, campos);
  };
  v.espessura = ler_numero(e.espessura_nominal);
  v.classe = obter_classe(e.perfil_classe, v.espessura);
  v.fator_p = fator_correcao(v.espessura);
  // A class is found from the rounded thickness, but a thickness without its factor p would run
  // the test uncorrected; both must hold.
  if (!v.classe || !v.fator_p)
    falta(QStringLiteral("Selecione uma classificação e uma espessura compatíveis."),
          {C::Classificacao, C::EspessuraNominal});
  v.massa = ler_numero(e.massa_medida);
  if (!positivo(v.massa))
    falta(QStringLiteral("Informe a massa medida da peça em gramas."), {C::MassaMedida});
  // A blank reference is accepted as not given, but once something is typed it must read as a
  // positive number, so "0" or a stray word is refused.
  if (!e.massa_referencia.trimmed().isEmpty()) {
    v.massa_referencia = ler_numero(e.massa_referencia);
    if (!positivo(v.massa_referencia))
      falta(QStringLiteral("A massa de referência deve ser maior que zero."), {C::MassaReferencia});
  }
  v.diametro = ler_numero(e.diametro_placa);
  // Both ends of the range are accepted.
  if (!v.diametro || *v.diametro < DIAMETRO_PLACA_MIN_MM || *v.diametro > DIAMETRO_PLACA_MAX_MM)
    falta(QStringLiteral("O diâmetro da placa deve estar entre 84,5 e 85,5 mm."),
          {C::DiametroPlaca});
  const std::array<QString, 3>* linhas[3] = {&e.comprimento, &e.largura, &e.espessura};
  // One message per dimension, however many of its readings are missing, and all three of its
  // fields are named. The inner loop does not stop early, so every legible reading is stored.
  for (int k = 0; k < 3; ++k) {
    bool completa = true;
    for (int j = 0; j < 3; ++j) {
      v.leituras[k][j] = ler_numero((*linhas[k])[j]);
      if (!positivo(v.leituras[k][j])) completa = false;
    }
    if (!completa)
      falta(QStringLiteral("Informe as três medições de %1.")
                .arg(QString::fromLatin1(NOMES_DIMENSAO[k])),
            {campo_leitura_paver(k, 0), campo_leitura_paver(k, 1), campo_leitura_paver(k, 2)});
  }
}

// Step 2, once nothing is missing: the means and the nominal sizes.
void ler_medias_e_nominais(const EntradaPaver& e, ValoresPaver& v) {
  // Step 1 has already required three positive readings per dimension, so these means are present
  // and cover full sets.
  v.medias[0] = media_medicoes(lista(e.comprimento));
  v.medias[1] = media_medicoes(lista(e.largura));
  v.medias[2] = media_medicoes(lista(e.espessura));
  v.comprimento_nominal = ler_numero(e.comprimento_nominal);
  v.largura_nominal = ler_numero(e.largura_nominal);
}

// A single message with the fields it concerns; unlike step 1, this step reports one fault at a
// time.
struct Impedimento {
  QString mensagem;
  std::vector<CampoPaver> campos;
};

// Step 3: the first fault that makes the compression test impossible, if any.
std::optional<Impedimento> impedimento_compressao(const EntradaPaver& e, const ValoresPaver& v,
                                                  const ValidacaoDimensoes& validacao,
                                                  std::optional<int> idade_dias) {
  using C = CampoPaver;
  // The order decides which message is shown when several faults exist. The two nominal checks
  // come first because the width comparison further down dereferences that value.
  if (!positivo(v.comprimento_nominal))
    return Impedimento{QStringLiteral("Informe o comprimento nominal em milímetros."),
                       {C::ComprimentoNominal}};
  if (!positivo(v.largura_nominal))
    return Impedimento{QStringLiteral("Informe a largura nominal em milímetros."),
                       {C::LarguraNominal}};
  // The shape index is the nominal length over the nominal thickness.
  if (validacao.indice_forma && *validacao.indice_forma > LIMITE_INDICE_FORMA)
    return Impedimento{
        QStringLiteral(
            "O índice de forma é superior a 4,2. Este componente é uma placa e deve ser ensaiado "
            "à flexão."),
        {C::ComprimentoNominal, C::EspessuraNominal}};
  // A width of exactly 97 mm is accepted.
  if (*v.largura_nominal < LARGURA_MINIMA_MM)
    return Impedimento{
        QStringLiteral(
            "A largura nominal é inferior a 97 mm e não atende ao dispositivo de compressão."),
        {C::LarguraNominal}};
  // The measured width is judged separately: a block with a nominal width of 98 mm and a measured
  // mean of 96 mm passes the nominal check but not this one. The mean is present after step 1.
  if (*v.medias[1] < LARGURA_MINIMA_MM)
    return Impedimento{
        QStringLiteral(
            "A largura média medida é inferior a 97 mm e não atende ao dispositivo de compressão."),
        {campo_leitura_paver(1, 0), campo_leitura_paver(1, 1), campo_leitura_paver(1, 2)}};
  // An unknown age is refused as well. Without this check the record would silently get the full
  // 28-day minimum although the operator had chosen the early criterion.
  if (e.instalacao_antecipada && (!idade_dias || *idade_dias >= IDADE_REFERENCIA_DIAS))
    return Impedimento{QStringLiteral("O critério de instalação antecipada só pode ser usado em "
                                      "amostras com menos de 28 dias."),
                       {C::InstalacaoAntecipada}};
  // Other dimensional faults, such as a mean outside the tolerance, do not block the test; they go
  // into the record as a nonconformity and a note.
  return std::nullopt;
}

// Step 4: the record.
DadosPaver montar_registro(const EntradaPaver& e, const ValoresPaver& v,
                           const ValidacaoDimensoes& validacao, std::optional<int> idade_dias) {
  // Present whenever step 1 passed, because it looks up the same profile and thickness that gave
  // the class. That is why it is dereferenced below without a test.
  const auto criterio = resistencia_minima_aplicavel(e.perfil_classe, v.espessura, idade_dias,
                                                     e.instalacao_antecipada);
  const ClassePaver& classe = *v.classe;
  DadosPaver p;
  const QString modelo = e.modelo.trimmed();
  // A blank model gets a generic description rather than an empty text.
  p.modelo = modelo.isEmpty() ? QStringLiteral("Piso intertravado") : modelo;
  p.perfil_classe = classe.perfil_nome;
  p.codigo_classe = classe.codigo;
  p.tipo_pavimento = classe.pavimento;
  p.tipo_componente = classe.componente;
  p.tipo_solicitacao = classe.solicitacao;
  p.comprimento_nominal_mm = v.comprimento_nominal;
  p.largura_nominal_mm = v.largura_nominal;
  // Taken from the class, so it is the whole number that appears in the class code and not the
  // typed value.
  p.espessura_nominal_mm = double(classe.espessura_nominal_mm);
  p.indice_forma = validacao.indice_forma;
  p.massa_medida_g = v.massa;
  p.massa_referencia_g = v.massa_referencia;
  // Absent when no reference mass was entered.
  p.desvio_massa_percentual = desvio_massa_percentual(v.massa, v.massa_referencia);
  p.comprimento_mm = v.leituras[0];
  p.largura_mm = v.leituras[1];
  p.espessura_mm = v.leituras[2];
  p.comprimento_medio_mm = v.medias[0];
  p.largura_media_mm = v.medias[1];
  p.espessura_media_mm = v.medias[2];
  p.fator_p = v.fator_p;
  p.diametro_placa_mm = v.diametro;
  p.area_carregamento_mm2 = area_placa_mm2(v.diametro).valor;
  p.resistencia_minima_28_dias_mpa = criterio->minimo_28_dias_mpa;
  p.resistencia_minima_aplicavel_mpa = criterio->minimo_aplicavel_mpa;
  // After step 3 this equals the operator's choice, since a request that could not be applied has
  // already been refused.
  p.instalacao_antecipada = criterio->criterio_antecipado;
  // May be false in a valid record: the test goes ahead and the faults are kept in the note on the
  // next line.
  p.dimensoes_conformes = validacao.conforme;
  p.observacao_dimensional = validacao.erros.join(QStringLiteral("; "));
  p.referencia_norma = u8(REFERENCIA_NORMA);
  // Reached only after every required entry was read and no impediment was found.
  p.dados_avancados_completos = true;
  return p;
}

}  // namespace

ColetaPaver coletar_dados_paver(const EntradaPaver& e, std::optional<int> idade_dias) {
  ColetaPaver c;
  ValoresPaver v;
  ler_obrigatorios(e, v, c);
  // This return is what makes the dereferences in the later steps valid; continuing with a missing
  // class or reading would use an empty optional.
  if (!c.mensagens.isEmpty()) return c;
  ler_medias_e_nominais(e, v);
  const ValidacaoDimensoes validacao = validar_dimensoes(
      v.comprimento_nominal, v.largura_nominal, v.espessura, v.medias[0], v.medias[1], v.medias[2]);
  // On an impediment the result carries one message and its fields and no record, so a caller can
  // tell success by the presence of paver.
  if (auto impedimento = impedimento_compressao(e, v, validacao, idade_dias)) {
    c.mensagens << impedimento->mensagem;
    c.campos = std::move(impedimento->campos);
    return c;
  }
  c.paver = montar_registro(e, v, validacao, idade_dias);
  return c;
}

// Besides the full record, copies the factor and plate diameter into fields of their own and
// overwrites the specified strength with the applicable minimum. Changing dados.paver later does
// not update these copies, so this must be called again with the new record.
void aplicar_paver(DadosEnsaio& dados, const DadosPaver& paver) {
  dados.paver = paver;
  dados.paver_fator_p = paver.fator_p;
  dados.paver_diametro_placa_mm = paver.diametro_placa_mm;
  dados.resistencia_especificada = paver.resistencia_minima_aplicavel_mpa;
}

// Rebuilds only what the operator types or selects; class code, means and minimum strengths are
// worked out again on collection. It starts from the defaults, but only a blank profile actually
// keeps its default.
EntradaPaver entrada_paver_de_registro(const DadosPaver& p) {
  EntradaPaver e = entrada_paver_padrao();
  if (!p.perfil_classe.trimmed().isEmpty()) e.perfil_classe = p.perfil_classe.trimmed();
  // Cleared so that a record without a thickness shows an empty choice and not the default 80. A
  // stored 80.0 becomes "80", the form in which the options are listed.
  e.espessura_nominal.clear();
  if (p.espessura_nominal_mm)
    if (const auto mm = inteiro_mm(arredondar_par(*p.espessura_nominal_mm)))
      e.espessura_nominal = QString::number(*mm);
  e.modelo = p.modelo;
  e.comprimento_nominal = texto_campo(p.comprimento_nominal_mm);
  e.largura_nominal = texto_campo(p.largura_nominal_mm);
  e.massa_medida = texto_campo(p.massa_medida_g);
  e.massa_referencia = texto_campo(p.massa_referencia_g);
  // An absent diameter leaves the field blank, replacing the default, so the operator has to enter
  // it before collecting again.
  e.diametro_placa = texto_campo(p.diametro_placa_mm);
  e.comprimento = textos_leituras(p.comprimento_mm);
  e.largura = textos_leituras(p.largura_mm);
  e.espessura = textos_leituras(p.espessura_mm);
  e.instalacao_antecipada = p.instalacao_antecipada;
  return e;
}

// ---- Mapping form ----

namespace {

// JSON has no NaN or infinity, so a non-finite number is written as null, just like an absent one.
Json num_json(std::optional<double> v) {
  if (v && std::isfinite(*v)) return *v;
  return nullptr;
}

// A missing key gives an absent value; anything else is left to ler_numero to interpret.
std::optional<double> ler_num(const Json& obj, const char* chave) {
  const auto it = obj.find(chave);
  if (it == obj.end()) return std::nullopt;
  return ler_numero(*it);
}

// Only JSON strings are accepted; a missing key, a null or a number gives empty text.
QString ler_texto(const Json& obj, const char* chave) {
  const auto it = obj.find(chave);
  if (it == obj.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

// Accepts booleans and numbers, where any nonzero number means yes. Texts and null give no answer,
// which lets each caller choose between false and unknown.
std::optional<bool> ler_sim_nao(const Json& obj, const char* chave) {
  const auto it = obj.find(chave);
  if (it == obj.end()) return std::nullopt;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0.0;
  return std::nullopt;
}

}  // namespace

// Writes its keys even when the value is absent, as null, with one exception at the end. The names
// must stay in step with paver_de_json, which looks each one up by the same text.
Json paver_para_json(const DadosPaver& p) {
  Json j = Json::object();
  j["modelo"] = p.modelo.toStdString();
  j["perfil_classe"] = p.perfil_classe.toStdString();
  j["codigo_classe"] = p.codigo_classe.toStdString();
  j["tipo_pavimento"] = p.tipo_pavimento.toStdString();
  j["tipo_componente"] = p.tipo_componente.toStdString();
  j["tipo_solicitacao"] = p.tipo_solicitacao.toStdString();
  j["comprimento_nominal_mm"] = num_json(p.comprimento_nominal_mm);
  j["largura_nominal_mm"] = num_json(p.largura_nominal_mm);
  j["espessura_nominal_mm"] = num_json(p.espessura_nominal_mm);
  j["indice_forma"] = num_json(p.indice_forma);
  j["massa_medida_g"] = num_json(p.massa_medida_g);
  j["massa_referencia_g"] = num_json(p.massa_referencia_g);
  j["desvio_massa_percentual"] = num_json(p.desvio_massa_percentual);
  const std::array<std::optional<double>, 3>* leituras[3] = {&p.comprimento_mm, &p.largura_mm,
                                                             &p.espessura_mm};
  // Builds one key per reading: k = 1 and n = 2 give "largura_3_mm", since the stored numbering
  // starts at 1.
  for (int k = 0; k < 3; ++k)
    for (int n = 0; n < 3; ++n)
      j[std::string(NOMES_DIMENSAO[k]) + '_' + char('1' + n) + "_mm"] = num_json((*leituras[k])[n]);
  j["comprimento_medio_mm"] = num_json(p.comprimento_medio_mm);
  j["largura_media_mm"] = num_json(p.largura_media_mm);
  j["espessura_media_mm"] = num_json(p.espessura_media_mm);
  j["fator_p"] = num_json(p.fator_p);
  j["diametro_placa_mm"] = num_json(p.diametro_placa_mm);
  j["area_carregamento_mm2"] = num_json(p.area_carregamento_mm2);
  j["resistencia_minima_28_dias_mpa"] = num_json(p.resistencia_minima_28_dias_mpa);
  j["resistencia_minima_aplicavel_mpa"] = num_json(p.resistencia_minima_aplicavel_mpa);
  j["instalacao_antecipada"] = p.instalacao_antecipada;
  // Three states are kept: true, false, and null when conformity was not judged.
  j["dimensoes_conformes"] = p.dimensoes_conformes ? Json(*p.dimensoes_conformes) : Json(nullptr);
  j["observacao_dimensional"] = p.observacao_dimensional.toStdString();
  j["referencia_norma"] = p.referencia_norma.toStdString();
  j["dados_avancados_completos"] = p.dados_avancados_completos;
  // The only key left out when there is no value, so its presence means that a finite stress was
  // stored.
  if (p.tensao_base_mpa && std::isfinite(*p.tensao_base_mpa))
    j["tensao_base_mpa"] = *p.tensao_base_mpa;
  return j;
}

// Takes stored results as they are, including factor, area and minimum strengths, and recalculates
// nothing. A reloaded record therefore keeps the figures it was saved with, even if the tables
// change.
DadosPaver paver_de_json(const Json& j) {
  DadosPaver p;
  // Anything but an object gives an empty record, and the helpers below can then rely on looking
  // up keys in an object.
  if (!j.is_object()) return p;
  p.modelo = ler_texto(j, "modelo");
  p.perfil_classe = ler_texto(j, "perfil_classe");
  p.codigo_classe = ler_texto(j, "codigo_classe");
  p.tipo_pavimento = ler_texto(j, "tipo_pavimento");
  p.tipo_componente = ler_texto(j, "tipo_componente");
  p.tipo_solicitacao = ler_texto(j, "tipo_solicitacao");
  p.comprimento_nominal_mm = ler_num(j, "comprimento_nominal_mm");
  p.largura_nominal_mm = ler_num(j, "largura_nominal_mm");
  p.espessura_nominal_mm = ler_num(j, "espessura_nominal_mm");
  p.indice_forma = ler_num(j, "indice_forma");
  p.massa_medida_g = ler_num(j, "massa_medida_g");
  p.massa_referencia_g = ler_num(j, "massa_referencia_g");
  p.desvio_massa_percentual = ler_num(j, "desvio_massa_percentual");
  std::array<std::optional<double>, 3>* leituras[3] = {&p.comprimento_mm, &p.largura_mm,
                                                       &p.espessura_mm};
  // Must form the same keys as paver_para_json. The temporary string lives until the end of the
  // full expression, so the pointer from c_str() stays valid throughout the call.
  for (int k = 0; k < 3; ++k)
    for (int n = 0; n < 3; ++n)
      (*leituras[k])[n] =
          ler_num(j, (std::string(NOMES_DIMENSAO[k]) + '_' + char('1' + n) + "_mm").c_str());
  p.comprimento_medio_mm = ler_num(j, "comprimento_medio_mm");
  // Some older records name the means in the masculine.
  p.largura_media_mm = ler_num(j, "largura_media_mm");
  if (!p.largura_media_mm) p.largura_media_mm = ler_num(j, "largura_medio_mm");
  p.espessura_media_mm = ler_num(j, "espessura_media_mm");
  if (!p.espessura_media_mm) p.espessura_media_mm = ler_num(j, "espessura_medio_mm");
  p.fator_p = ler_num(j, "fator_p");
  p.diametro_placa_mm = ler_num(j, "diametro_placa_mm");
  p.area_carregamento_mm2 = ler_num(j, "area_carregamento_mm2");
  p.resistencia_minima_28_dias_mpa = ler_num(j, "resistencia_minima_28_dias_mpa");
  p.resistencia_minima_aplicavel_mpa = ler_num(j, "resistencia_minima_aplicavel_mpa");
  // A missing flag counts as not early, whereas the conformity below stays absent, so an old
  // record is not mistaken for a nonconforming one.
  p.instalacao_antecipada = ler_sim_nao(j, "instalacao_antecipada").value_or(false);
  p.dimensoes_conformes = ler_sim_nao(j, "dimensoes_conformes");
  p.observacao_dimensional = ler_texto(j, "observacao_dimensional");
  p.referencia_norma = ler_texto(j, "referencia_norma");
  // A record that does not say its data are complete is treated as incomplete.
  p.dados_avancados_completos = ler_sim_nao(j, "dados_avancados_completos").value_or(false);
  p.tensao_base_mpa = ler_num(j, "tensao_base_mpa");
  return p;
}

}  // namespace korva::pavers
