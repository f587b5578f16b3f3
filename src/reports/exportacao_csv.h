#pragma once
// Saved tests exported to CSV for a Brazilian spreadsheet: ";" between fields, decimal comma,
// UTF-8 with a byte-order mark, every text quoted, and a text that a spreadsheet would run as a
// formula prefixed with an apostrophe. Files are written to a temporary file and put in place in
// one step, so a failed or cancelled export leaves the old file (or none), never half of one.
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace korva::exportacao_csv {

class ErroExportacao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  QString mensagem() const { return QString::fromUtf8(what()); }
};

// One text field: an apostrophe before a leading "=", "+", "-" or "@", then in double quotes
// with inner quotes doubled. A null text gives an empty field.
QString campo_texto(const QString& valor);
// A number with a decimal comma and the fewest digits that read back to the same double; none
// gives an empty field. Independent of the C locale.
QString campo_numero(std::optional<double> valor);

// Called every few hundred tests with (done, total); false cancels the export.
using Progresso = std::function<bool(std::size_t, std::size_t)>;

// The tests of `ids`, in that order, one line each under a header with units; ids no longer in
// the database are skipped. Returns the number of lines written; a cancelled export returns
// none and leaves no file. Throws ErroExportacao with the operator's message.
std::optional<std::size_t> exportar_ensaios(const QString& caminho,
                                            const std::vector<long long>& ids,
                                            const Progresso& progresso = {});

// One file per test with points, in `pasta`: time (s), load (tf) and stress (MPa). The load comes
// from the stress and the test's area. Returns the paths written. A cancel stops between two
// files, so the files already written stay whole and none is left half-written; `cancelado`
// then says so.
std::vector<QString> exportar_curvas(const QString& pasta, const std::vector<long long>& ids,
                                     const Progresso& progresso = {}, bool* cancelado = nullptr);

}  // namespace korva::exportacao_csv
