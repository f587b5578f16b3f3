#pragma once
// The statistical control's table `cp_exemplar` in the test database: which saved cylinder test
// belongs to which exemplar, with the lot's sampling and the concrete's preparation condition. A
// cylinder test without a row there was a plain rupture and takes no part in the control.
//
// Every operation opens its own connection (waiting up to 5 s for another writer) and creates or
// migrates the table first. Database errors reach the caller as sql::ErroBanco; the calculations
// themselves never throw (rules/controle_cp.h).
#include <QString>
#include <utility>
#include <vector>

#include "base/registro_ensaio.h"
#include "rules/controle_cp.h"
#include "storage/sqlite.h"

namespace korva::controle_cp {

inline constexpr int ESPERA_BLOQUEIO_MS = 5000;

// Creates `cp_exemplar` when missing and adds the columns older files lack.
void criar_tabela();

// Stores (insert or replace) the test's exemplar with the trimmed number, the normalised sampling
// and condition and the current local time. An empty number throws std::invalid_argument with
// "Número do exemplar não informado.".
void registrar_exemplar(long long ensaio_id, const QString& numero_exemplar,
                        const QString& tipo_amostragem = QStringLiteral("Parcial"),
                        const QString& condicao_preparo = QStringLiteral("A"));
// The same through `conexao`, inside the transaction its caller holds (an imported test and its
// exemplar commit together); creates or migrates the table first.
void registrar_exemplar(sql::Conexao& conexao, long long ensaio_id, const QString& numero_exemplar,
                        const QString& tipo_amostragem, const QString& condicao_preparo);

DadosControleCp buscar_dados_cp(long long ensaio_id);
bool tem_controle_estatistico(long long ensaio_id);
QString buscar_exemplar(long long ensaio_id);

StatusControleGrupo status_controle_grupo(const std::vector<RegistroEnsaio>& ensaios);

// Whether a new specimen fits the exemplars and the control already registered for its group
// (client, work, batch, type and test date, trimmed and ignoring the case of A to Z); the message
// says why not, and is empty when it fits. Run before the test is written.
std::pair<bool, QString> validar_novo_cp_exemplar(
    const QString& numero_exemplar, const QString& cliente, const QString& obra,
    const QString& lote_traco, const QString& tipo_amostra, const QString& data_moldagem,
    const QString& data_ensaio, const QString& tipo_amostragem = QStringLiteral("Parcial"),
    const QString& condicao_preparo = QStringLiteral("A"));

// The calculations of rules/controle_cp.h with the exemplar numbers and control data read from
// the table.
std::vector<Exemplar> formar_exemplares(const std::vector<RegistroEnsaio>& ensaios);
int contar_exemplares_completos(const std::vector<RegistroEnsaio>& ensaios);
ConfiguracaoGrupo obter_configuracao_grupo(const std::vector<RegistroEnsaio>& ensaios);
ResultadoControle calcular_fck_parcial(const std::vector<RegistroEnsaio>& ensaios,
                                       const QString& condicao_preparo = QStringLiteral("A"));
ResultadoControle calcular_controle_total(const std::vector<RegistroEnsaio>& ensaios,
                                          std::optional<double> fck_especificado = std::nullopt);
ResultadoControle calcular_controle_grupo(const std::vector<RegistroEnsaio>& ensaios,
                                          std::optional<double> fck_especificado = std::nullopt);

}  // namespace korva::controle_cp
