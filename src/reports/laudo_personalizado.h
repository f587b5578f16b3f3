#pragma once
// The report of the tests marked in the history, whatever they have in common: a landscape
// document with every test's result and one summary per sample type. Characteristic strengths
// (fbk,est) are computed only within one lot, since blocks of different lots do not make one
// sample.
#include <QString>
#include <QStringList>
#include <vector>

#include "base/registro_ensaio.h"
#include "reports/documento_pdf.h"
#include "reports/laudo_conjunto.h"
#include "reports/laudo_elementos.h"

namespace korva::laudo {

inline const QString TIPO_RELATORIO_PERSONALIZADO = QStringLiteral("PERSONALIZADO");

// Beyond this many ids the QR names only their count: a longer list makes the modules too small
// to read. The verification code still covers every id.
inline constexpr int MAX_IDS_QR = 20;

// The ids that are integers, without repetition, ascending.
std::vector<long long> selecao_ids(const QStringList& ids);

// The tests of a lot share client, works, batch, type and specified strength.
QString chave_lote(const RegistroEnsaio& ensaio);

// One row of the fbk,est summary per lot of the type's tests, in order of first appearance.
TabelaLista resumo_fbk_personalizado(const QString& tipo,
                                     const std::vector<RegistroEnsaio>& ensaios);

// The verification code fingerprints the number, registration time, issuer, ids and types.
CodigoVerificacao codigo_personalizado(const RegistroRelatorio& registro,
                                       const std::vector<RegistroEnsaio>& ensaios,
                                       const Json& emissor);
QString payload_qr_personalizado(const RegistroRelatorio& registro,
                                 const std::vector<RegistroEnsaio>& ensaios, const Json& emissor,
                                 const CodigoVerificacao& codigo);

// A test of paving blocks with its record.
struct ItemPaver {
  RegistroEnsaio ensaio;
  DadosPaver paver;
};
// The pavers of one lot and of one class, model, nominal size, plate, criterion and installation;
// sets in order of first appearance.
std::vector<std::vector<ItemPaver>> agrupar_pavers_compativeis(const std::vector<ItemPaver>& itens);
// The fpk,est summary of one compatible set. Throws ErroLaudo when a piece has no strength.
TabelaLista resumo_fpk_personalizado(const std::vector<ItemPaver>& itens);

// Builds, numbers and writes the report; returns the file path. Throws ErroLaudo "Nenhum ensaio
// válido foi selecionado." / "Os ensaios selecionados não foram encontrados no banco."; passes on
// failures of the database, the numbering and the file.
QString gerar_laudo_personalizado(const QStringList& ids_ensaios);

}  // namespace korva::laudo
