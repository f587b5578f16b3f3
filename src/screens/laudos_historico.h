#pragma once
// The history screen's document flows that need more than the selected row: the group report of
// the selected test or of the marked tests. The generator and the viewer come in as functions so
// the window wires the real ones and tests their stand-ins.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>

class QWidget;

namespace korva {

// Generates the document of a base test and returns its file.
using GeradorLaudo = std::function<QString(long long id_ensaio)>;
// Shows a written file; false when nothing on the system could show it.
using AbridorPdf = std::function<bool(const QString& caminho)>;

// Shows a report just written through `abrir`. When nothing shows it, the operator is told that
// it was written and where it is, so it can be opened or copied by hand.
void mostrar_laudo_gravado(QWidget* pai, const QString& caminho, const AbridorPdf& abrir);

// "RELATÓRIO DO GRUPO" of the history: with marks, the marked tests that exist and are active must
// make one group (the base is the lowest id; the operator confirms when the automatic group is not
// exactly the marks); without marks, the selected test is the base (`obter_selecionado` warns and
// gives nothing when none is selected). Archived bases and groups of one are refused with a
// message. Returns the generated file, or nothing when the flow stopped or failed (the failure is
// shown as "Erro ao gerar laudo do grupo").
std::optional<QString> gerar_laudo_conjunto_historico(
    QWidget* pai, const std::set<long long>& marcados,
    const std::function<std::optional<long long>()>& obter_selecionado, const GeradorLaudo& gerar,
    const AbridorPdf& abrir);

// Generates the document of a set of tests (ids as text) and returns its file.
using GeradorLaudoMarcados = std::function<QString(const QStringList& ids_ensaios)>;

// "LAUDO DOS MARCADOS" of the history: warns without marks, asks before a report of one test and
// before one mixing sample types, then documents every mark (archived ones too). Returns the
// generated file, or nothing when the flow stopped or failed (the failure is shown as "Erro ao
// gerar laudo personalizado").
std::optional<QString> gerar_laudo_personalizado_historico(QWidget* pai,
                                                           const std::set<long long>& marcados,
                                                           const GeradorLaudoMarcados& gerar,
                                                           const AbridorPdf& abrir);

}  // namespace korva
