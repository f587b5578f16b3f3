#pragma once
// The figures of a lot's statistical control as rows of label and text, in the order the group
// report and the test details show them: one assembly so both say the same thing.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "rules/controle_cp.h"

namespace korva::controle_cp {

inline const QString TITULO_CONTROLE_LOTE =
    QStringLiteral("CONTROLE ESTATÍSTICO DO LOTE (NBR 12655)");

using LinhaResumoControle = std::pair<QString, QString>;

// The specified fck the lot is judged against: the one value its cylinder tests share. When they
// do not agree (a missing value among given ones included) there is none and `divergente` is set:
// judging the lot against one test's figure would be a guess.
struct FckLote {
  std::optional<double> valor;
  bool divergente = false;
};
FckLote fck_especificado_lote(const std::vector<RegistroEnsaio>& ensaios);

// A lot's result with how its specified fck was found.
struct ControleLote {
  ResultadoControle resultado;
  bool fck_divergente = false;
};

// The method, n, the exemplars and their strengths, ψ6 and its limit (6 to 19 exemplars), fck,est
// and, with a specified fck, "ATENDE" / "NÃO ATENDE". An unavailable result gives its reason.
// Numbers with a decimal comma.
std::vector<LinhaResumoControle> resumo_controle_lote(const ResultadoControle& r);
// The same, saying so in place of the verdict when the tests' specified fck differ.
std::vector<LinhaResumoControle> resumo_controle_lote(const ControleLote& c);

}  // namespace korva::controle_cp
