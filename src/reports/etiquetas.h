#pragma once
// Sample labels: one 90 x 50 mm PDF page for thermal label printers, identifying a specimen on the
// shelf, with a QR code a phone reads back.
#include <QString>
#include <optional>

#include "base/arquivo_json.h"
#include "base/registro_ensaio.h"
#include "storage/agenda_amostras.h"

namespace korva::etiquetas {

// The labels folder under the data folder, created when needed.
QString PASTA_ETIQUETAS();

// The sample mapping of a schedule item (local keys).
Json amostra_de_item(const agenda_amostras::ItemAgenda& item);
// The sample mapping of a saved test: rupture on its test date, status "REALIZADO", its result,
// and the public address of the schedule item it realised, when there is one.
Json amostra_de_ensaio(const RegistroEnsaio& ensaio, const QString& public_url = {});

// The QR text: the public address alone when it is a plain https:// link of at most 300
// characters, otherwise the sample's summary in twelve lines.
QString conteudo_qr(const Json& amostra);

// "Etiqueta_{nome}_{carimbo}.pdf" for an identification and a YYYYMMDD_HHMMSS stamp.
QString nome_arquivo(const QString& identificacao, const QString& carimbo);

// Draws the label and returns its absolute path (by default a new file in the labels folder).
// Throws pdf::ErroPdf when the file cannot be written.
QString gerar_etiqueta(const Json& amostra, const std::optional<QString>& caminho = {});

// Shows the label as a report is shown; false when nothing on the system could show it.
bool abrir_etiqueta(const QString& caminho);

}  // namespace korva::etiquetas
