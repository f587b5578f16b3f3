#pragma once
// Statistical control of cylindrical concrete specimens: the exemplars (the pair of specimens cast
// from one sample of concrete, whose strength is the larger of its two results), the group's
// sampling type and preparation condition, the coefficient psi6, the estimated characteristic
// strength fck,est by partial sampling and the per-exemplar assessment of total (100 %) sampling.
//
// This is the pure part: it works on the test rows and on the control data already read. The
// table that holds the control data, and the same calculations reading it, are in
// storage/controle_cp_banco.h. Nothing here throws: incomplete data give unavailable results with
// the reason in Portuguese.
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "base/registro_ensaio.h"

namespace korva::controle_cp {

inline const QString AMOSTRAGEM_PARCIAL = QStringLiteral("Parcial");
inline const QString AMOSTRAGEM_TOTAL = QStringLiteral("Total (100%)");
// Sampling types of a lot and preparation conditions of the concrete, in the form's order.
inline const QStringList TIPOS_AMOSTRAGEM{AMOSTRAGEM_PARCIAL, AMOSTRAGEM_TOTAL};
inline const QStringList CONDICOES_PREPARO{QStringLiteral("A"), QStringLiteral("B"),
                                           QStringLiteral("C")};

struct PontoPsi6 {
  int n;  // number of exemplars
  double psi6;
};
// psi6 by number of exemplars, ascending; 9, 11, 13 and 15 are interpolated.
inline constexpr std::array<PontoPsi6, 11> PSI6_A{{{2, 0.82},
                                                   {3, 0.86},
                                                   {4, 0.89},
                                                   {5, 0.91},
                                                   {6, 0.92},
                                                   {7, 0.94},
                                                   {8, 0.95},
                                                   {10, 0.97},
                                                   {12, 0.99},
                                                   {14, 1.00},
                                                   {16, 1.02}}};
inline constexpr std::array<PontoPsi6, 11> PSI6_BC{{{2, 0.75},
                                                    {3, 0.80},
                                                    {4, 0.84},
                                                    {5, 0.87},
                                                    {6, 0.89},
                                                    {7, 0.91},
                                                    {8, 0.93},
                                                    {10, 0.96},
                                                    {12, 0.98},
                                                    {14, 1.00},
                                                    {16, 1.02}}};

// Exemplar statuses.
inline const QString STATUS_COMPLETO = QStringLiteral("COMPLETO");
inline const QString STATUS_INCOMPLETO = QStringLiteral("INCOMPLETO");
inline const QString STATUS_REVISAR_MAIS_DE_2 = QStringLiteral("REVISAR (>2 CPs)");
inline const QString STATUS_REVISAR = QStringLiteral("REVISAR");
inline const QString STATUS_SEM_IDENTIFICACAO = QStringLiteral("SEM IDENTIFICAÇÃO");

// Methods of a result.
inline const QString METODO_PARCIAL_6_A_19 = QStringLiteral("PARCIAL_6_A_19");
inline const QString METODO_PARCIAL_20_MAIS = QStringLiteral("PARCIAL_20_MAIS");
inline const QString METODO_TOTAL_100 = QStringLiteral("TOTAL_100");

// A cylinder type: the trimmed, upper-cased text starts with "CP " (with the space).
bool eh_tipo_cp(const QString& tipo_amostra);
// "Total (100%)" for "total", "total (100%)", "100%" or "100" (trimmed, any case); "Parcial" for
// anything else, empty included.
QString normalizar_amostragem(const QString& valor);
// The trimmed, upper-cased value when it is "A", "B" or "C"; "A" otherwise.
QString normalizar_condicao(const QString& valor);

// The control data of one test, as registered (trimmed texts; all empty without a registration).
struct DadosControleCp {
  bool controle_estatistico = false;
  QString numero_exemplar;
  QString tipo_amostragem;
  QString condicao_preparo;
};

struct Exemplar {
  QString numero_exemplar;                     // as entered (trimmed); empty for a test without one
  std::vector<RegistroEnsaio> ensaios;         // ascending by id
  QString status;                              // one of STATUS_*
  std::optional<double> resistencia_exemplar;  // only for a complete exemplar
};

// The exemplars of the cylinder tests among `ensaios` (other types are ignored). `mapa` gives the
// exemplar number of a test by id; a test missing from it has none and stands alone. Numbered
// exemplars come first, ordered by their case-folded number compared as text ("10" before "2").
std::vector<Exemplar> formar_exemplares(const std::vector<RegistroEnsaio>& ensaios,
                                        const std::map<long long, QString>& mapa);
int contar_exemplares_completos(const std::vector<Exemplar>& exemplares);

// psi6 for n exemplars (taken as a whole number) and a condition (normalised); absent for n < 2
// or an n that is not a finite number.
std::optional<double> calcular_psi6(double n, const QString& condicao_preparo);

struct ResultadoExemplarTotal {
  QString numero_exemplar;
  std::optional<double> resistencia_exemplar;
  std::optional<double> fck_especificado;  // the limit
  std::optional<bool> atende;              // absent without a limit
};

// The result of a calculation. Which fields are set depends on the method; an unavailable result
// carries `motivo` and, from the calculations on exemplars, `n` and `exemplares`.
struct ResultadoControle {
  bool disponivel = false;
  QString motivo;
  QString metodo;  // METODO_*
  int n = 0;
  QString tipo_amostragem;   // set by calcular_controle_grupo
  QString condicao_preparo;  // partial sampling, and the group calculation

  // Partial sampling.
  std::vector<double> valores_ordenados;   // the exemplar strengths, ascending
  std::optional<double> valor_descartado;  // the largest, dropped when n is odd (6..19)
  std::optional<int> m;                    // 6..19
  std::optional<double> fm;                // 6..19
  std::optional<double> psi6;              // 6..19
  std::optional<double> f1;                // 6..19: the smallest
  std::optional<double> fck_expressao;     // 6..19: 2 × mean(f1 … f(m−1)) − fm
  std::optional<double> limite_psi;        // 6..19: psi6 × f1
  std::optional<double> media;             // 20 or more
  std::optional<double> sd;                // 20 or more: sample deviation
  std::optional<double> fck_estimado;

  // Total sampling: one line per exemplar.
  std::vector<ResultadoExemplarTotal> resultados;

  // The group calculation of a partial sampling, when available.
  std::optional<double> fck_especificado;
  std::optional<bool> atende_fck;

  std::vector<Exemplar> exemplares;
};

// fck,est by partial sampling of the exemplars formed from `ensaios` and `mapa`.
ResultadoControle calcular_fck_parcial(const std::vector<RegistroEnsaio>& ensaios,
                                       const std::map<long long, QString>& mapa,
                                       const QString& condicao_preparo = QStringLiteral("A"));

// Total sampling: each exemplar judged against the specified fck (absent when not given or not a
// finite number).
ResultadoControle calcular_controle_total(const std::vector<RegistroEnsaio>& ensaios,
                                          const std::map<long long, QString>& mapa,
                                          std::optional<double> fck_especificado = std::nullopt);

struct ConfiguracaoGrupo {
  bool disponivel = false;
  QString motivo;
  QString tipo_amostragem;
  QString condicao_preparo;
};
// The sampling and condition of the group from the control data of its cylinder tests (by id).
ConfiguracaoGrupo obter_configuracao_grupo(const std::vector<RegistroEnsaio>& ensaios,
                                           const std::map<long long, DadosControleCp>& dados);

// The calculation the group's configuration selects, with the specified fck as the limit.
ResultadoControle calcular_controle_grupo(const std::vector<RegistroEnsaio>& ensaios,
                                          const std::map<long long, DadosControleCp>& dados,
                                          std::optional<double> fck_especificado = std::nullopt);

struct StatusControleGrupo {
  bool tem_cp = false;
  bool algum_controlado = false;
  bool todos_controlados = false;
  bool misto = false;  // some but not all controlled
};
StatusControleGrupo status_controle_grupo(const std::vector<RegistroEnsaio>& ensaios,
                                          const std::map<long long, DadosControleCp>& dados);

// The exemplar numbers of the tests in `dados`.
std::map<long long, QString> mapa_exemplares(const std::map<long long, DadosControleCp>& dados);

}  // namespace korva::controle_cp
