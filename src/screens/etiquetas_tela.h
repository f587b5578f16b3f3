#pragma once
// The "ETIQUETA QR" actions of the schedule and the history: generate the label and show it as a
// report is shown. The viewer comes in as a function so tests watch what would be opened.
#include <functional>
#include <optional>

#include "screens/dialogo_amostra.h"
#include "screens/laudos_historico.h"

class QWidget;

namespace korva {

// The schedule's label maker for a sample (the screen shows its failures). When nothing on the
// system shows the file, `pai` is told where it was written.
GeradorEtiqueta gerador_etiqueta_agenda(QWidget* pai, AbridorPdf abrir);

// The history's label of the selected test (`obter_selecionado` warns and gives nothing when none
// is selected): the test's data, done on its test date, with the public address of the schedule
// item it realised. Failures are shown titled "Etiqueta".
void gerar_etiqueta_historico(QWidget* pai,
                              const std::function<std::optional<long long>()>& obter_selecionado,
                              const AbridorPdf& abrir);

}  // namespace korva
