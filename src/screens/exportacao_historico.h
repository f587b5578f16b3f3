#pragma once
// The history's "EXPORTAR CSV": the chosen tests to a CSV file the operator picks, and on request
// one curve file per test in a folder beside it. The file chooser comes in as a function so the
// screen wires the system's dialog and tests their stand-in.
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace korva {

// The path to write (`sugestao` proposed); empty when the operator cancelled.
using EscolherArquivoCsv = std::function<QString(QWidget* pai, const QString& sugestao)>;

// Above this many tests the export shows its progress and can be cancelled.
inline constexpr std::size_t LIMITE_PROGRESSO_CSV = 300;

// The system's save dialog for CSV files.
QString escolher_arquivo_csv_padrao(QWidget* pai, const QString& sugestao);

// Exports `ids` in that order. Nothing to export, a cancelled chooser or progress, and a failure
// (shown as "Erro ao exportar CSV") give nothing; otherwise the CSV's path, after telling the
// operator how many tests went where.
std::optional<QString> exportar_csv_historico(QWidget* pai, const std::vector<long long>& ids,
                                              const EscolherArquivoCsv& escolher);

}  // namespace korva
