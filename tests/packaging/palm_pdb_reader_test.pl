#!/usr/bin/perl
# Converts a few lists with the program and reads the databases back with
# Palm::PDB, a reader of the format written by others, checking what it sees;
# then lists a database that Palm::PDB wrote, in its own layout.
#
#   perl palm_pdb_reader_test.pl [emulator] path/to/Zelvorn
#
# Exits 77 (skipped) when Palm::PDB is not installed.
use strict;
use warnings;
use File::Temp qw(tempdir);
use POSIX qw(strftime);

BEGIN {
  unless (eval { require Palm::PDB; require Palm::Raw; 1 }) {
    print "skipped: Palm::PDB is not installed (Debian package libpalm-pdb-perl)\n";
    exit 77;
  }
}
Palm::PDB::RegisterPDBHandlers("Palm::Raw", [ "Qrv8", "City" ]);

my @program = @ARGV or die "usage: $0 [emulator] program\n";
my ($checks, $failures) = (0, 0);

sub check {
  my ($ok, $what) = @_;
  $checks++;
  unless ($ok) {
    $failures++;
    print "not ok: $what\n";
  }
}

# Each list is given as its cities: name, hours field, label, and the minutes
# the hours stand for.
my @lists = (
  [ "empty", [] ],
  [ "mixed", [
      [ "Springfield", "-3.5", "X1", -210 ],
      [ "Mumbai", "5.5", "IST", 330 ],
      [ "Honolulu", "-10", "HST", -600 ],
      [ "London", "0", "", 0 ],
      [ "Name of exactly 31 characters..", "+14", "ABCDEFGHI", 840 ],
      [ "Kabul", "4.5", "AFT", 270 ],
  ] ],
  [ "full", [ map { [ "City $_", ($_ % 27) - 12, "L$_", (($_ % 27) - 12) * 60 ] } 0 .. 599 ] ],
);

my $dir = tempdir(CLEANUP => 1);
for my $list (@lists) {
  my ($name, $cities) = @$list;
  my $base = "$dir/$name";
  open my $out, ">:raw", "$base.txt" or die "$base.txt: $!";
  print $out join("", map { "$_->[0]\t$_->[1]" . ($_->[2] eq "" ? "" : "\t$_->[2]") . "\n" } @$cities);
  close $out;

  check(system(@program, $base) == 0, "$name: the program converts the list");
  my $pdb = Palm::PDB->new;
  unless (eval { $pdb->Load("$base.pdb"); 1 }) {
    check(0, "$name: Palm::PDB loads the database: $@");
    next;
  }

  my @kept = @$cities > 512 ? @$cities[0 .. 511] : @$cities;
  check($pdb->{name} eq "Cities", "$name: database name '$pdb->{name}'");
  check($pdb->{type} eq "City", "$name: type '$pdb->{type}'");
  check($pdb->{creator} eq "Qrv8", "$name: creator '$pdb->{creator}'");
  for my $date (qw(ctime mtime)) {
    my $shown = strftime("%Y-%m-%d %H:%M:%S", gmtime($pdb->{$date}));
    check($shown eq "1996-08-24 15:32:22", "$name: $date is $shown");
  }
  my @records = @{ $pdb->{records} // [] };
  check(@records == @kept, "$name: " . scalar(@records) . " records");

  for my $i (0 .. $#kept) {
    my $record = $records[$i] or last;
    my ($city, $hours, $label, $minutes) = @{ $kept[$i] };
    my $expected = pack("n", $minutes & 0xFFFF) . pack("a10", $label) . "$city\0";
    check($record->{id} == 0x6F8001 + $i, sprintf("%s: record %d id 0x%X", $name, $i, $record->{id}));
    check($record->{attributes}{dirty} && keys(%{ $record->{attributes} }) == 2 && $record->{category} == 0,
          "$name: record $i attributes are 0x40");
    check($record->{data} eq $expected, "$name: record $i holds its offset, label and name");
  }
}

# Palm::PDB writes two filler bytes after the record list, then the info
# blocks, and moves deleted records to the end of the list.
my $other = Palm::Raw->new;
@$other{qw(name type creator appinfo sort)} = ("Cities", "City", "Qrv8", "app info", "sort info");
my @written = ([ "Mumbai", 330, "IST" ], [ "Gone", 60, "DEL" ], [ "St. John's", -210, "NST" ], [ "Azores", -60, "" ]);
for my $city (@written) {
  my $record = $other->append_Record;
  $record->{data} = pack("n", $city->[1] & 0xFFFF) . pack("a10", $city->[2]) . "$city->[0]\0";
  $record->{attributes}{Delete} = 1 if $city->[0] eq "Gone";
}
$other->Write("$dir/other.pdb");
open my $listing, "-|", @program, "--list", "$dir/other.pdb" or die "cannot run the program: $!";
my $listed = do { local $/; <$listing> };
check(close($listing), "other: the program lists the database Palm::PDB wrote");
check($listed eq "Mumbai\t5.5\tIST\nSt. John's\t-3.5\tNST\nAzores\t-1\t\n",
      "other: the listing holds the live records in order");

print "" . ($checks - $failures) . " passed, $failures failed\n";
exit($failures == 0 ? 0 : 1);
