#pragma once
// One entry of the journal of runs exported to CSV, as the saved tests are (";", decimal comma,
// UTF-8 with a byte-order mark, texts quoted and guarded against formulas): the entry's
// identification and end as label;value lines, an empty line, then every sample as it arrived.
#include <QString>
#include <cstddef>

#include "reports/exportacao_csv.h"

namespace korva::exportacao_diario {

// Writes the entry `entrada_id` to `caminho` in one step (nothing is left of a failed write) and
// returns how many samples it holds. Throws exportacao_csv::ErroExportacao with the operator's
// message (also for an entry that does not exist).
std::size_t exportar_entrada(const QString& caminho, long long entrada_id);

// "diario_ensaio_12.csv"
QString nome_sugerido(long long entrada_id);

}  // namespace korva::exportacao_diario
