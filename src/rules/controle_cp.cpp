/*
 * Estimates the characteristic strength of a group of cylinder tests, or checks its exemplars one
 * by one against a specified strength. The group entry point first settles one sampling type and
 * preparation condition from the control data, then pairs the tests into exemplars by number, and
 * hands them to the partial or the total calculation. Both calculations refuse the group with a
 * reason if an exemplar is not complete. State travels in the returned results, so callers check
 * `disponivel` before reading the optional figures. The group status is worked out separately and
 * needs no strengths.
 */
#include "rules/controle_cp.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/familia_tipo.h"
#include "base/numeros.h"
#include "rules/estimativa_caracteristica.h"

namespace korva::controle_cp {

namespace {

const QString MOTIVO_INCOMPLETOS_PARCIAL = QStringLiteral(
    "Existem exemplares incompletos ou sem identificação. Complete todos os pares de CPs antes do "
    "cálculo.");
const QString MOTIVO_INCOMPLETOS_TOTAL = QStringLiteral(
    "Existem exemplares incompletos ou sem identificação. Complete todos os pares de CPs antes da "
    "análise.");
const QString MOTIVO_MENOS_DE_6 = QStringLiteral(
    "O cálculo automático por amostragem parcial exige pelo menos 6 exemplares completos. Casos de "
    "2 a 5 exemplares são excepcionais e não são automatizados nesta versão.");
const QString MOTIVO_SEM_AMOSTRAGEM =
    QStringLiteral("Os ensaios são legados ou não possuem tipo de amostragem registrado.");
const QString MOTIVO_AMOSTRAGENS = QStringLiteral("O grupo possui tipos de amostragem diferentes.");
const QString MOTIVO_CONDICOES = QStringLiteral("O grupo possui condições de preparo diferentes.");

constexpr double FATOR_DESVIO_FCK = 1.65;
constexpr int MINIMO_EXEMPLARES_PARCIAL = 6;
constexpr int LIMITE_AMOSTRA_GRANDE = 20;

// Zero and negative readings count as numbers here, so a pair with a 0 result is still complete.
std::optional<double> resultado(const RegistroEnsaio& e) { return ler_numero(e.resistencia_mpa); }

// Mean of the first `ate` values; `ate` must be from 1 to the size of `v`.
double media(const std::vector<double>& v, std::size_t ate) {
  return std::accumulate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(ate), 0.0) /
         static_cast<double>(ate);
}

std::vector<RegistroEnsaio> apenas_cp(const std::vector<RegistroEnsaio>& ensaios) {
  std::vector<RegistroEnsaio> cps;
  for (const auto& e : ensaios)
    if (eh_tipo_cp(e.tipo_amostra)) cps.push_back(e);
  return cps;
}

Exemplar montar_exemplar(QString numero, std::vector<RegistroEnsaio> ensaios) {
  std::stable_sort(ensaios.begin(), ensaios.end(),
                   [](const RegistroEnsaio& a, const RegistroEnsaio& b) { return a.id < b.id; });
  Exemplar ex{std::move(numero), std::move(ensaios), {}, std::nullopt};
  const std::size_t qtd = ex.ensaios.size();
  if (ex.numero_exemplar.isEmpty()) {
    ex.status = STATUS_SEM_IDENTIFICACAO;
  } else if (qtd == 1) {
    ex.status = STATUS_INCOMPLETO;
  } else if (qtd > 2) {
    ex.status = STATUS_REVISAR_MAIS_DE_2;
  } else {
    const auto r1 = resultado(ex.ensaios[0]), r2 = resultado(ex.ensaios[1]);
    if (r1 && r2) {
      ex.status = STATUS_COMPLETO;
      // The pair is worth its higher result, not its mean: 28.4 and 30.1 give 30.1.
      ex.resistencia_exemplar = std::max(*r1, *r2);
    } else {
      ex.status = STATUS_REVISAR;
    }
  }
  return ex;
}

// True for an empty list as well; the partial calculation then stops at its minimum count.
bool todos_completos(const std::vector<Exemplar>& exemplares) {
  return std::all_of(exemplares.begin(), exemplares.end(),
                     [](const Exemplar& e) { return e.status == STATUS_COMPLETO; });
}

}  // namespace

// The one filter shared by exemplar forming, group configuration and group status, so the three
// agree on which tests belong to the group.
bool eh_tipo_cp(const QString& tipo_amostra) {
  return familia_do_tipo(tipo_amostra, LeituraTipo::tolerante) == FamiliaTipo::Cilindro;
}

// Whatever is not a recognised form of total sampling becomes partial, blank text included. A
// caller that must tell "not recorded" from "partial" has to test for blank first, as
// `obter_configuracao_grupo` does.
QString normalizar_amostragem(const QString& valor) {
  const QString v = valor.trimmed().toCaseFolded();
  if (v == QLatin1String("total") || v == QLatin1String("total (100%)") ||
      v == QLatin1String("100%") || v == QLatin1String("100"))
    return AMOSTRAGEM_TOTAL;
  return AMOSTRAGEM_PARCIAL;
}

// Unknown or blank conditions fall back to "A".
QString normalizar_condicao(const QString& valor) {
  const QString v = valor.trimmed().toUpper();
  return CONDICOES_PREPARO.contains(v) ? v : QStringLiteral("A");
}

// Groups cylinder tests by trimmed, case-insensitive number, so "cp1" and " CP1 " form one pair.
// Numbered exemplars come first in text order, where "10" precedes "2", followed by the unnumbered
// ones in ascending id.
std::vector<Exemplar> formar_exemplares(const std::vector<RegistroEnsaio>& ensaios,
                                        const std::map<long long, QString>& mapa) {
  struct Grupo {
    QString numero;  // as first seen, in ascending id
    std::vector<RegistroEnsaio> ensaios;
  };
  std::vector<RegistroEnsaio> cps = apenas_cp(ensaios);
  // The displayed number of an exemplar is the one of its lowest id.
  std::stable_sort(cps.begin(), cps.end(),
                   [](const RegistroEnsaio& a, const RegistroEnsaio& b) { return a.id < b.id; });
  std::map<QString, Grupo> numerados;  // keyed and ordered by the case-folded number
  std::vector<Exemplar> sem_numero;
  for (const auto& e : cps) {
    const auto it = mapa.find(e.id);
    const QString numero = it == mapa.end() ? QString() : it->second.trimmed();
    if (numero.isEmpty()) {
      // Each unnumbered test stands alone; grouping them under the empty text would pair unrelated
      // tests.
      sem_numero.push_back(montar_exemplar(QString(""), {e}));
      continue;
    }
    Grupo& g = numerados[numero.toCaseFolded()];
    // An empty group marks its first test, so the number must be taken before the test is added.
    if (g.ensaios.empty()) g.numero = numero;
    g.ensaios.push_back(e);
  }
  std::vector<Exemplar> exemplares;
  for (auto& [chave, g] : numerados)
    exemplares.push_back(montar_exemplar(std::move(g.numero), std::move(g.ensaios)));
  for (auto& e : sem_numero) exemplares.push_back(std::move(e));
  return exemplares;
}

int contar_exemplares_completos(const std::vector<Exemplar>& exemplares) {
  return static_cast<int>(
      std::count_if(exemplares.begin(), exemplares.end(),
                    [](const Exemplar& e) { return e.status == STATUS_COMPLETO; }));
}

// Looks up ψ6 for the whole part of `n`, interpolating linearly between neighbouring table
// entries: a count halfway between two entries gets the mean of their values. Absent for a
// non-finite `n` or one below 2.
std::optional<double> calcular_psi6(double n, const QString& condicao_preparo) {
  if (!std::isfinite(n) || n < 2.0) return std::nullopt;
  const long long inteiro = static_cast<long long>(std::trunc(n));
  const auto& tabela =
      normalizar_condicao(condicao_preparo) == QLatin1String("A") ? PSI6_A : PSI6_BC;
  // Counts at or beyond the last entry take its value. This also covers the last entry itself,
  // which the loop below visits only as an upper bound.
  if (inteiro >= tabela.back().n) return tabela.back().psi6;
  for (std::size_t i = 0; i + 1 < tabela.size(); ++i) {
    const auto& baixo = tabela[i];
    const auto& alto = tabela[i + 1];
    if (inteiro == baixo.n) return baixo.psi6;
    if (inteiro > baixo.n && inteiro < alto.n)
      return baixo.psi6 + (alto.psi6 - baixo.psi6) * static_cast<double>(inteiro - baixo.n) /
                              static_cast<double>(alto.n - baixo.n);
  }
  return std::nullopt;
}

// Sorts the exemplar strengths and picks the method by count: 6 to 19 use the ordered lower values
// with ψ6, 20 or more use mean and standard deviation. The fields of the method not used stay
// unset.
ResultadoControle calcular_fck_parcial(const std::vector<RegistroEnsaio>& ensaios,
                                       const std::map<long long, QString>& mapa,
                                       const QString& condicao_preparo) {
  ResultadoControle r;
  r.exemplares = formar_exemplares(ensaios, mapa);
  r.n = contar_exemplares_completos(r.exemplares);
  if (!todos_completos(r.exemplares)) {
    r.motivo = MOTIVO_INCOMPLETOS_PARCIAL;
    return r;
  }
  if (r.n < MINIMO_EXEMPLARES_PARCIAL) {
    r.motivo = MOTIVO_MENOS_DE_6;
    return r;
  }
  // Dereferencing holds because the checks above left only complete exemplars.
  for (const auto& e : r.exemplares) r.valores_ordenados.push_back(*e.resistencia_exemplar);
  std::sort(r.valores_ordenados.begin(), r.valores_ordenados.end());
  r.disponivel = true;
  // The condition ψ6 is looked up with is the one the result reports.
  r.condicao_preparo = normalizar_condicao(condicao_preparo);
  const auto& v = r.valores_ordenados;
  if (r.n < LIMITE_AMOSTRA_GRANDE) {
    r.metodo = METODO_PARCIAL_6_A_19;
    std::size_t usados = v.size();
    if (usados % 2 == 1) {
      // The largest value is recorded as discarded but stays in `valores_ordenados`; only the span
      // passed to the estimate leaves it out.
      r.valor_descartado = v.back();
      --usados;
    }
    // ψ6 uses the full count, before the discard: with 7 exemplars it is looked up for 7 while the
    // estimate runs on 6 values.
    r.psi6 = calcular_psi6(r.n, r.condicao_preparo);
    // Dropping the largest of an odd count leaves n / 2 unchanged.
    const auto e = estimar_caracteristica(std::span<const double>(v).first(usados), *r.psi6);
    r.m = e->i;
    r.fm = e->fi;
    r.f1 = e->f1;
    r.fck_expressao = e->expressao;
    r.limite_psi = e->limite_psi;
    r.fck_estimado = e->adotado;
  } else {
    r.metodo = METODO_PARCIAL_20_MAIS;
    const double fcm = media(v, v.size());
    double soma = 0.0;
    for (double x : v) soma += (x - fcm) * (x - fcm);
    r.media = fcm;
    // Sample deviation, divided by n − 1; at least 20 values reach this point, so the divisor is
    // not zero.
    r.sd = std::sqrt(soma / static_cast<double>(v.size() - 1));
    // A mean of 30 MPa with a deviation of 2 MPa gives 30 − 1.65 × 2 = 26.7 MPa.
    r.fck_estimado = fcm - FATOR_DESVIO_FCK * *r.sd;
  }
  return r;
}

// Judges every exemplar on its own, with no estimate for the group. Without a specified strength
// the rows are still listed, with `atende` left absent.
ResultadoControle calcular_controle_total(const std::vector<RegistroEnsaio>& ensaios,
                                          const std::map<long long, QString>& mapa,
                                          std::optional<double> fck_especificado) {
  ResultadoControle r;
  r.exemplares = formar_exemplares(ensaios, mapa);
  if (!todos_completos(r.exemplares)) {
    r.n = contar_exemplares_completos(r.exemplares);
    r.motivo = MOTIVO_INCOMPLETOS_TOTAL;
    return r;
  }
  const std::optional<double> limite = ler_numero(fck_especificado);
  r.disponivel = true;
  r.metodo = METODO_TOTAL_100;
  r.n = static_cast<int>(r.exemplares.size());
  for (const auto& e : r.exemplares) {
    ResultadoExemplarTotal linha{e.numero_exemplar, e.resistencia_exemplar, limite, std::nullopt};
    // Equality passes: 25.0 against 25.0 meets the limit.
    if (limite) linha.atende = *e.resistencia_exemplar >= *limite;
    r.resultados.push_back(std::move(linha));
  }
  return r;
}

// Derives the group's single configuration from the cylinder tests that have a sampling type
// recorded. Different sampling types block the group; different conditions block it only under
// partial sampling, where the condition selects the ψ6 table. Under total sampling the first
// condition met is reported.
ConfiguracaoGrupo obter_configuracao_grupo(const std::vector<RegistroEnsaio>& ensaios,
                                           const std::map<long long, DadosControleCp>& dados) {
  QStringList amostragens, condicoes;  // distinct, in the order of the tests
  for (const auto& e : ensaios) {
    if (!eh_tipo_cp(e.tipo_amostra)) continue;
    const auto it = dados.find(e.id);
    // Tests without a record are skipped here but still reach `formar_exemplares`, where their
    // missing number makes the group incomplete.
    if (it == dados.end() || it->second.tipo_amostragem.trimmed().isEmpty()) continue;
    const QString amostragem = normalizar_amostragem(it->second.tipo_amostragem);
    const QString condicao = normalizar_condicao(it->second.condicao_preparo);
    if (!amostragens.contains(amostragem)) amostragens << amostragem;
    if (!condicoes.contains(condicao)) condicoes << condicao;
  }
  ConfiguracaoGrupo c;
  if (amostragens.isEmpty()) {
    c.motivo = MOTIVO_SEM_AMOSTRAGEM;
  } else if (amostragens.size() > 1) {
    c.motivo = MOTIVO_AMOSTRAGENS;
  } else if (amostragens.front() == AMOSTRAGEM_PARCIAL && condicoes.size() > 1) {
    c.motivo = MOTIVO_CONDICOES;
    c.tipo_amostragem = AMOSTRAGEM_PARCIAL;
  } else {
    c.disponivel = true;
    c.tipo_amostragem = amostragens.front();
    c.condicao_preparo = condicoes.isEmpty() ? QStringLiteral("A") : condicoes.front();
  }
  return c;
}

std::map<long long, QString> mapa_exemplares(const std::map<long long, DadosControleCp>& dados) {
  std::map<long long, QString> mapa;
  // Blank numbers are kept; `formar_exemplares` treats them like a missing entry.
  for (const auto& [id, d] : dados) mapa.emplace(id, d.numero_exemplar);
  return mapa;
}

ResultadoControle calcular_controle_grupo(const std::vector<RegistroEnsaio>& ensaios,
                                          const std::map<long long, DadosControleCp>& dados,
                                          std::optional<double> fck_especificado) {
  const ConfiguracaoGrupo config = obter_configuracao_grupo(ensaios, dados);
  if (!config.disponivel) {
    // Only the reason is passed on, so a refused configuration leaves the sampling type unset in
    // the result.
    ResultadoControle r;
    r.motivo = config.motivo;
    return r;
  }
  const auto mapa = mapa_exemplares(dados);
  if (config.tipo_amostragem == AMOSTRAGEM_TOTAL) {
    ResultadoControle r = calcular_controle_total(ensaios, mapa, fck_especificado);
    r.tipo_amostragem = AMOSTRAGEM_TOTAL;
    r.condicao_preparo = config.condicao_preparo;
    return r;
  }
  ResultadoControle r = calcular_fck_parcial(ensaios, mapa, config.condicao_preparo);
  // Set even when the calculation was refused, so the caller can still show which sampling and
  // condition applied.
  r.tipo_amostragem = AMOSTRAGEM_PARCIAL;
  r.condicao_preparo = config.condicao_preparo;
  if (r.disponivel) {
    r.fck_especificado = ler_numero(fck_especificado);
    // An available partial result has an estimate from either method, so it can be dereferenced;
    // without a specified strength the verdict stays absent.
    if (r.fck_especificado) r.atende_fck = *r.fck_estimado >= *r.fck_especificado;
  }
  return r;
}

StatusControleGrupo status_controle_grupo(const std::vector<RegistroEnsaio>& ensaios,
                                          const std::map<long long, DadosControleCp>& dados) {
  StatusControleGrupo s;
  bool algum_sem = false;
  for (const auto& e : ensaios) {
    if (!eh_tipo_cp(e.tipo_amostra)) continue;
    s.tem_cp = true;
    const auto it = dados.find(e.id);
    if (it != dados.end() && it->second.controle_estatistico)
      s.algum_controlado = true;
    else
      algum_sem = true;
  }
  s.todos_controlados = s.tem_cp && !algum_sem;
  s.misto = s.algum_controlado && algum_sem;
  return s;
}

}  // namespace korva::controle_cp
