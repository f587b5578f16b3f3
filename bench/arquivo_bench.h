#pragma once
// The files the benchmarks read: tests and scheduled samples written straight into the current
// test database (`banco::definir_caminho_banco`) in large transactions, since only reading is
// measured.
#include <QDate>
#include <QString>

#include "base/data_hora.h"
#include "storage/agenda_amostras.h"
#include "storage/banco.h"

namespace korva::bench {

inline const char* const TIPOS[] = {"CP 10x20", "CP 15x30", "Bloco 14", "Piso intertravado"};

// Test i of a lab's history: groups of six, four types.
inline RegistroSalvar registro(int i) {
  const int grupo = i / 6;
  RegistroSalvar r;
  RegistroEnsaio& e = r.ensaio;
  e.tipo_amostra = QString::fromLatin1(TIPOS[grupo % 4]);
  e.numero_amostra = QStringLiteral("CP-%1").arg(i + 1);
  e.cliente = QStringLiteral("Construtora Exemplo %1 Ltda.").arg(grupo % 97);
  e.obra = QStringLiteral("Residencial Parque das Árvores, bloco %1").arg(grupo % 13);
  e.lote_traco = QStringLiteral("L%1").arg(grupo);
  e.numero_nf = QStringLiteral("NF %1").arg(10000 + grupo);
  e.data_moldagem = QStringLiteral("%1/02/2026").arg(1 + grupo % 28, 2, 10, QLatin1Char('0'));
  e.data_ensaio = QStringLiteral("%1/03/2026").arg(1 + grupo % 28, 2, 10, QLatin1Char('0'));
  e.idade_dias = 28;
  e.operador = QStringLiteral("Operador de Prensa");
  e.observacoes = QStringLiteral("Ruptura cônica, sem anomalias.");
  e.carga_max_tf = 25.25;
  e.forca_max_kn = 247.62;
  e.resistencia_mpa = 20.0 + (i % 200) * 0.07;
  e.status = QStringLiteral("ROMPIMENTO DETECTADO");
  e.capacidade_prensa_tf = 100.0;
  e.taxa_media_mpa_s = 0.45;
  e.percentual_tempo_faixa = 92.5;
  e.modo_ensaio = QStringLiteral("rapido");
  return r;
}

// `n` tests in transactions of 1,000 saves.
inline void montar_ensaios(int n) {
  banco::criar_banco();
  sql::Conexao c = banco::conectar();
  for (int i = 0; i < n;) {
    sql::Transacao tr(c);
    for (int k = 0; k < 1000 && i < n; ++k, ++i) banco::gravar_ensaio(c, registro(i));
    tr.confirmar();
  }
}

// Written in one transaction with plain SQL: 10,000 saves with a commit each would be minutes of
// syncs, and only the reading is measured.
inline void montar_agenda(int n) {
  agenda_amostras::criar_tabela();
  const QDate hoje = QDate::currentDate();
  const QString agora = agora_iso_local();
  sql::Conexao c = banco::conectar(agenda_amostras::ESPERA_BLOQUEIO_MS);
  sql::Transacao t(c);
  sql::Comando ins = c.preparar(
      "INSERT INTO amostras_programadas (tipo_amostra, numero_amostra, cliente, obra, lote_traco, "
      "numero_nf, data_moldagem, data_prevista, resistencia_especificada, observacoes, status, "
      "ensaio_id, criado_em, atualizado_em) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?13)");
  for (int i = 0; i < n; ++i) {
    const int idade = (i % 3 == 0) ? 7 : 28;
    const QDate prevista = hoje.addDays(i % 365 - 182);  // every day of a year around today
    const QDate moldagem = prevista.addDays(-idade);
    const int r = i % 10;
    const char* status = r < 7   ? agenda_amostras::STATUS_PENDENTE
                         : r < 9 ? agenda_amostras::STATUS_REALIZADO
                                 : agenda_amostras::STATUS_CANCELADO;
    ins.vincular_todos(QString::fromLatin1(TIPOS[i % 4]),
                       QStringLiteral("CP-%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                       QStringLiteral("Construtora %1 Ltda.").arg(i % 97),
                       QStringLiteral("Residencial Parque das Árvores, bloco %1").arg(i % 13),
                       QStringLiteral("L%1").arg(i / 6), QStringLiteral("NF %1").arg(20000 + i / 6),
                       moldagem.toString(Qt::ISODate), prevista.toString(Qt::ISODate), 30.0,
                       QStringLiteral("Recebido em caixa térmica."), status,
                       r >= 7 && r < 9 ? std::optional<long long>(i) : std::nullopt, agora);
    ins.executar();
    ins.reiniciar();
  }
  t.confirmar();
}

}  // namespace korva::bench
