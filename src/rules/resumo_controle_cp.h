#pragma once
// The figures of a lot's statistical control as rows of label and text, in the order the group
// report and the test details show them: one assembly so both say the same thing.
#include <QString>
#include <utility>
#include <vector>

#include "rules/controle_cp.h"

namespace korva::controle_cp {

inline const QString TITULO_CONTROLE_LOTE =
    QStringLiteral("CONTROLE ESTATÍSTICO DO LOTE (NBR 12655)");

using LinhaResumoControle = std::pair<QString, QString>;

// The method, n, the exemplars and their strengths, ψ6 and its limit (6 to 19 exemplars), fck,est
// and, with a specified fck, "ATENDE" / "NÃO ATENDE". An unavailable result gives its reason.
// Numbers with a decimal comma.
std::vector<LinhaResumoControle> resumo_controle_lote(const ResultadoControle& r);

}  // namespace korva::controle_cp
