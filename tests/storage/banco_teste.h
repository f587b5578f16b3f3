#pragma once
// A test database of its own for each test: a real file in a temporary folder with the tables of
// `banco`, and tests inserted with plain SQL.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "storage/banco.h"

namespace korva::teste {

struct BancoTemporario {
  QTemporaryDir pasta;
  QString caminho;

  BancoTemporario() : caminho(pasta.filePath("kdx_ensaios.db")) {
    banco::definir_caminho_banco(caminho);
    banco::criar_banco();
  }
  ~BancoTemporario() { banco::definir_caminho_banco({}); }

  // A row of `ensaios` with the two required texts; returns its id.
  long long inserir_ensaio(const QString& numero = QStringLiteral("CP-1")) {
    sql::Conexao c = banco::conectar();
    c.preparar("INSERT INTO ensaios (tipo_amostra, numero_amostra, cliente) VALUES (?1, ?2, ?3)")
        .vincular_todos(QStringLiteral("CP 10x20"), numero, QStringLiteral("Cliente"))
        .executar();
    return c.ultimo_id();
  }

  void executar(const char* sql) {
    sql::Conexao c = banco::conectar();
    c.executar(sql);
  }

  // The same statement run by another program (the sqlite3 tool) on the file; its standard error,
  // empty when it worked.
  QString executar_em_outro_programa(const QString& sql) const {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {caminho, sql});
    if (!p.waitForFinished(10000)) return QStringLiteral("sqlite3 não terminou");
    return QString::fromUtf8(p.readAllStandardError()) +
           (p.exitCode() != 0 ? QStringLiteral("sqlite3 saiu com %1").arg(p.exitCode())
                              : QString());
  }

  long long contar(const QString& sql_contagem) {
    sql::Conexao c = banco::conectar();
    auto sel = c.preparar(sql_contagem.toStdString());
    sel.passo();
    return sel.inteiro(0);
  }
};

}  // namespace korva::teste
