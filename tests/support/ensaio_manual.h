#pragma once
// A run fed by hand against a real test database in a temporary folder: a scripted snapshot and
// clock, the test opened, loaded to a peak and broken. Logic only (no widgets), for the save's
// tests at every floor.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "base/caminhos.h"
#include "run/controlador_ensaio.h"
#include "storage/banco.h"
#include "storage/rastreabilidade_equipamento.h"

namespace korva::teste {

class EnsaioManual : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The data folder is fixed once per process (the equipment profile is read from it); each
    // test has a database of its own.
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
    QFile::remove(caminhos::PASTA_DADOS() + "/perfil_equipamento.json");
    banco::definir_caminho_banco(dir_.filePath("kdx_ensaios.db"));
    banco::criar_banco();
    rastreabilidade_equipamento::criar_tabela();
    snap_.online = true;
    snap_.erro = "";
    snap_.porta = "/dev/ttyUSB0";
    snap_.seq = 7;
    snap_.valor_tf = 0.0;
    snap_.sample_time = agora_;
  }
  void TearDown() override { banco::definir_caminho_banco({}); }

  std::unique_ptr<ControladorEnsaio> novo_controlador() {
    FontesEnsaio f;
    f.relogio = [this] { return agora_; };
    f.snapshot = [this] { return snap_; };
    ConfigControladorEnsaio cfg;
    cfg.caminho_automacao = dir_.filePath("automacao_ensaio.json");
    return std::make_unique<ControladorEnsaio>(f, cfg);
  }

  static DadosEnsaio dados(const QString& tipo, const QString& numero = "1") {
    DadosEnsaio d;
    d.tipo = tipo;
    d.numero = numero;
    d.cliente = "Construtora X";
    d.obra = "Obra 1";
    d.lote = "L1";
    d.rompimento = "15/12/2026";
    d.moldagem = "17/11/2026";
    d.operador = "Ana";
    return d;
  }

  void leitura(ControladorEnsaio& c, double tf, double dt = 0.2) {
    agora_ += dt;
    snap_.online = true;
    snap_.seq++;
    snap_.valor_tf = tf;
    snap_.sample_time = agora_;
    c.execucao().passo();
  }

  // The test opened, run to a peak of `pico` tf and broken.
  void romper(ControladorEnsaio& c, const DadosEnsaio& d, double pico = 20.0) {
    c.abrir_ensaio(d, d.numero);
    snap_.online = true;
    snap_.sample_time = agora_;
    c.iniciar_ensaio();
    ASSERT_TRUE(c.execucao().estado().ensaio_ativo);
    for (double f : {0.25, 0.5, 0.75, 1.0, 0.8}) leitura(c, pico * f);
    while (c.execucao().estado().ensaio_ativo) leitura(c, pico * 0.5, 1.0);
  }

  // The rate-control flag, written after the test itself, is refused by the database: a step
  // after the write fails.
  void fazer_falhar_controle_taxa() {
    auto con = banco::conectar();
    con.executar(
        "CREATE TABLE IF NOT EXISTS ensaio_controle_taxa (ensaio_id INTEGER PRIMARY KEY, "
        "ativo INTEGER NOT NULL DEFAULT 1, registrado_em TEXT NOT NULL)");
    con.executar(
        "CREATE TRIGGER falha_taxa BEFORE INSERT ON ensaio_controle_taxa "
        "BEGIN SELECT RAISE(ABORT, 'disco recusou'); END");
  }

  long long contar(const char* sql) {
    auto con = banco::conectar();
    auto cmd = con.preparar(sql);
    return cmd.passo() ? cmd.inteiro(0) : -1;
  }

  QTemporaryDir dir_;
  double agora_ = 1000.0;
  SnapshotN1500 snap_;
};

}  // namespace korva::teste
